/*
 * Builds a pattern of one size by size layer filled with a single symbol, then optionally copies
 * symbols from another pattern and optionally lays out the palette's symbols in it. run() orders
 * these steps so that later ones overwrite earlier ones. It saves or prints the pattern only once
 * the requested inputs have loaded.
 */
#include "app/CreateSubcommand.h"

#include "bead/Palette.h"


namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Tuple;

CreateSubcommand::CreateSubcommand() : QuiltoSubcommand("create", "Create empty pattern.")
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
    PatternType type;
    if (!pegboard.patternType(type))
        return 1;
    BeadPattern pattern;
    pattern.setType(type);
    // Only the first character of --fill counts: "ab" fills with 'a', an empty text with '.'.
    const char symbol = fill.value.empty() ? '.' : fill.value[0];
    pattern.addFilledLayer(Tuple<2, unsigned>(pegboard.size.value, pegboard.size.value), symbol);

    if (reshapeParameter.assigned) {
        BeadPattern input;
        if (!loadPattern(reshape.value, input))
            return 1;
        reshapeFrom(input, pattern);
    }
    if (fillPaletteParameter.assigned) {
        Palette palette;
        if (!loadPalette(fillPalette.value, palette))
            return 1;
        fillWithPalette(palette, pattern);
    }

    return savePatternOrPrint(outputParameter.assigned, output.value, pattern);
}

void CreateSubcommand::reshapeFrom(const BeadPattern& input, BeadPattern& pattern)
{
    for (std::uint32_t k = 0; k < pattern.layerCount(); ++k) {
        const Hyperrectangle<2, float> in = input.layerBounds(k), out = pattern.layerBounds(k);
        const Point<2, float> from = in.centre(), to = out.centre();
        const float offset[2] = {from[0] - to[0], from[1] - to[1]};
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
            const Point<2, float> position = cell.cellPosition();
            const Point<2, float> p{offset[0] + position[0], offset[1] + position[1]};
            if (in.contains(p))
                cell.symbol() = input.nearestSymbol(k, p);
        }
    }
}

// Puts the palette's used symbols into the cells of layer 0 in ascending byte order, once each,
// until symbols or cells run out; the cells left over keep what they had.
void CreateSubcommand::fillWithPalette(const Palette& palette, BeadPattern& pattern)
{
    unsigned s = 0;
    for (LayerCursor cell = pattern.cursor(0); !cell.atEnd(); cell.next()) {
        while (palette.isFree(std::uint8_t(s)) && s < 255)
            ++s;
        if (palette.isFree(std::uint8_t(s)))
            return;
        cell.symbol() = char(s);
        // Going on to 256 would wrap to symbol 0 in the byte cast and could place symbols a second
        // time.
        if (s == 255)
            return;
        ++s;
    }
}

} // namespace Quilto
