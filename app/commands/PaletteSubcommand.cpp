/*
 * Derives a palette from a picture and saves it under the second argument.
 */
#include "app/commands/PaletteSubcommand.h"

#include "bead/Palette.h"

namespace Quilto {

PaletteSubcommand::PaletteSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(pictureParameter);
    processor().addPositional(paletteParameter);
}

std::int32_t PaletteSubcommand::run()
{
    if (overwritesInput(palette.value, {picture.value}))
        return 1;
    return refusing([&] {
        // Computed before saveFile is called, so a picture that makes the engine throw leaves the
        // palette file alone.
        const Palette result = engine().paletteFromPicture(picture.value);
        return saveFile(palette.value, [&](ZARV::WriteStream& out) { writePalette(result, out); }) ? 0 : 1;
    });
}

} // namespace Quilto
