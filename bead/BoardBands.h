#pragma once

#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/Hyperrectangle.h"

#include <utility>
#include <vector>

namespace Quilto {

// Bands (start, width) that cut the n pegs from a along one axis into boards
// of at most p pegs. Full boards run from the start when the rest n mod p is
// 0 or at least half a board; a smaller rest is shared between the two ends,
// the box centred on the boards it needs, so that no thin strip is left over
// wherever the box begins.
std::vector<std::pair<unsigned, unsigned>> boardBands(unsigned a, unsigned n, unsigned p);

// The cells of a square layer that hold a bead of the palette, as column
// and row from the top left; empty when there are none.
ZARV::Hyperrectangle<2, unsigned> beadBox(const PatternLayer& layer, const Palette& palette);

// Board-sized pieces of a box, row by row, from the bands of both axes.
std::vector<ZARV::Hyperrectangle<2, unsigned>> panelRegions(const ZARV::Hyperrectangle<2, unsigned>& box,
                                                            const ZARV::Tuple<2, unsigned>& panel);

} // namespace Quilto
