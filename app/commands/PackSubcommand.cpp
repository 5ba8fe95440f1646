/*
 * Hands the board, the palette and the patterns to the engine and saves or prints the single
 * pattern that comes back.
 */
#include "app/commands/PackSubcommand.h"

namespace Quilto {

PackSubcommand::PackSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(pegboard.parameter);
    processor().addPositional(paletteParameter);
    processor().addPositional(patternsParameter);
    processor().addNamed("-o", outputParameter);
}

std::int32_t PackSubcommand::run()
{
    // The palette and the patterns are all inputs, so the output name is compared with them before
    // the engine runs.
    if (overwritesInput(output.value, {palette.value}, patterns.texts))
        return 1;
    return refusing([&] {
        const BeadPattern packed = engine().pack({pegboard.pegboard(), palette.value, patterns.texts});
        return savePatternOrPrint(outputParameter.assigned, output.value, packed);
    });
}

} // namespace Quilto
