#pragma once

#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"

#include <cstdint>

namespace Quilto {

// A square layer's single beads, those with no neighbour of their colour
// among the four beside them, take the colour most of those neighbours have
// (ties to the colour nearest their own, then the smaller byte), pass after
// pass until none is left that has neighbours. Returns how many changed.
std::uint64_t cleanSingleBeads(PatternLayer& layer, const Palette& beads, const ZARV::ColorDistance& distance);

struct RareColours {
    std::uint64_t colours = 0, cells = 0;
};

// The colours of the layer used fewer than minimum times give their cells
// to the nearest colour kept; the most used colour is always kept.
RareColours dropRareColours(PatternLayer& layer, const Palette& beads, const ZARV::ColorDistance& distance,
                            std::uint64_t minimum);

} // namespace Quilto
