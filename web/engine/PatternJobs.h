#pragma once

#include "bead/BeadPattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilto::Web {

// A cell by its place in the pattern file: the layer, the line within the
// layer (for a circle, the ring) and the character on that line.
struct CellAddress {
    std::uint32_t layer, row, column;
};

// The cell whose bead covers image pixel (x, y) of `show`'s image of the
// layer at that bead size, if any.
std::optional<CellAddress> cellAt(BeadPattern& pattern, std::uint32_t layer, float scale, double x, double y);
// Sets the cells to symbol; a place outside the layer or in a gap of a hex
// row is refused with a Failure.
void paint(BeadPattern& pattern, const std::vector<CellAddress>& cells, char symbol);
} // namespace Quilto::Web
