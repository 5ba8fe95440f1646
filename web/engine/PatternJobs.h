#pragma once

#include "bead/BeadPattern.h"
#include "bead/Palette.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilto::Web {

// A failure a front end shows as it is: the text the command line prints.
struct JobFailure {
    std::string message;
};

// A cell by its place in the pattern file: the layer, the line within the
// layer (for a circle, the ring) and the position on that line.
struct CellAddress {
    std::uint32_t layer, row, column;
};

// Reads what the commands read, raising JobFailure with their messages.
Palette paletteFromText(const std::string& text, const std::string& source);
Palette builtinPalette(const std::string& name);
BeadPattern patternFromText(const std::string& text, const std::string& source = "pattern");
std::string patternText(const BeadPattern& pattern);

// The cell whose bead covers image pixel (x, y) of `show`'s image of the
// layer at that bead size, if any.
std::optional<CellAddress> cellAt(const BeadPattern& pattern, std::uint32_t layer, float scale, double x, double y);
// Sets the cells to symbol; a place outside the layer or in a gap of a hex
// row is refused.
void paint(BeadPattern& pattern, const std::vector<CellAddress>& cells, char symbol);
// The defined symbol a user means by text: the symbol itself or a code of the palette.
std::uint8_t symbolNamed(const Palette& palette, const std::string& text);
// Every cell of each from symbol becomes its to symbol, all at once.
void recolor(BeadPattern& pattern, const Palette& palette,
             const std::vector<std::pair<std::string, std::string>>& replacements);

} // namespace Quilto::Web
