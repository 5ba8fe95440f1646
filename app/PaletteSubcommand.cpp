/*
 * Registers a picture and a palette argument; run() reads neither and returns the result of
 * notAvailable().
 */
#include "app/PaletteSubcommand.h"

namespace Quilto {

PaletteSubcommand::PaletteSubcommand() : QuiltoSubcommand("palette", "Generate palette from a picture.")
{
    processor().addPositional(pictureParameter);
    processor().addPositional(paletteParameter);
}

std::int32_t PaletteSubcommand::run() { return notAvailable("palette"); }

} // namespace Quilto
