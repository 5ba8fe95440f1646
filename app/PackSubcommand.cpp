/*
 * Registers the arguments of a subcommand whose run() reads none of them and returns what
 * notAvailable() gives.
 */
#include "app/PackSubcommand.h"

namespace Quilto {

PackSubcommand::PackSubcommand() : QuiltoSubcommand("pack", "Pack square patterns into pattern with layers of panels.")
{
    processor().addPositional(pegboard.parameter);
    processor().addPositional(paletteParameter);
    processor().addPositional(patternsParameter);
    processor().addNamed("-o", outputParameter);
}

std::int32_t PackSubcommand::run() { return notAvailable("pack"); }

} // namespace Quilto
