#include "app/CreateSubcommand.h"

namespace Quilto {

CreateSubcommand::CreateSubcommand() : QuiltoSubcommand("create", "Create empty pattern.")
{
    processor().addPositional(pegboard.parameter);
    processor().addNamed("-o", outputParameter);
    processor().addNamed("--fill", fillParameter);
    processor().addNamed("--fill-palette", fillPaletteParameter);
    processor().addNamed("--reshape", reshapeParameter);
}

std::int32_t CreateSubcommand::run() { return notAvailable("create"); }

} // namespace Quilto
