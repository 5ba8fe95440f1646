/*
 * Has the engine swap beads in a stored pattern and saves the result.
 */
#include "app/commands/RecolorSubcommand.h"

namespace Quilto {

RecolorSubcommand::RecolorSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addPositional(outputParameter);
    processor().addNamed("--replace", replaceParameter);
}

std::int32_t RecolorSubcommand::run()
{
    // The output may be the pattern itself, since recolor() has finished before savePattern()
    // opens anything.
    if (overwritesInput(output.value, {palette.value}))
        return 1;
    return refusing([&] {
        return savePattern(output.value, engine().recolor({palette.value, pattern.value, replace.value})) ? 0 : 1;
    });
}

} // namespace Quilto
