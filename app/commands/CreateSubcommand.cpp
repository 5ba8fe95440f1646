/*
 * Gathers the parsed arguments into CreateOptions, lets the engine create the pattern and saves or
 * prints it depending on whether -o was given.
 */
#include "app/commands/CreateSubcommand.h"

namespace Quilto {

CreateSubcommand::CreateSubcommand() : QuiltoSubcommand(command, summary)
{
    processor().addPositional(pegboard.parameter);
    processor().addNamed("-o", outputParameter);
    processor().addNamed("--fill", fillParameter);
    processor().addNamed("--fill-palette", fillPaletteParameter);
    processor().addNamed("--reshape", reshapeParameter);
}

std::int32_t CreateSubcommand::run()
{
    if (overwritesInput(output.value, {reshape.value, fillPalette.value}))
        return 1;
    return refusing([&] {
        CreateOptions options;
        options.pegboard = pegboard.pegboard();
        // Only the first character counts: "ab" fills with 'a', and an empty argument falls back
        // to '.'.
        options.fill = fill.value.empty() ? '.' : fill.value[0];
        // Copied only when given, so that CreateOptions otherwise keeps its own default.
        if (fillPaletteParameter.assigned)
            options.fillPalette = fillPalette.value;
        if (reshapeParameter.assigned)
            options.reshape = reshape.value;
        return savePatternOrPrint(outputParameter.assigned, output.value, engine().create(options));
    });
}

} // namespace Quilto
