#pragma once

#include "framework/webp/Vp8FrameHeader.h"

#include <cstddef>
#include <cstdint>

namespace ZARV::Webp {

// How hard the edges of one macroblock are smoothed; level 0 leaves them.
struct Vp8FilterStrength {
    std::uint8_t level = 0;
    std::uint8_t interiorLimit = 0;
    std::uint8_t hevThreshold = 0;
    bool innerEdges = false; // also the edges between its 4 × 4 blocks
};

// The strength for a filter level of 0 to 63 under the frame's sharpness.
Vp8FilterStrength makeFilterStrength(std::uint32_t level, std::uint32_t sharpness, bool innerEdges);

// Filters the edges of the macroblock whose top-left luma pixel is at `y`
// and chroma pixels at `u` and `v`: its left and top edges unless they are
// the picture's, then its inner edges. The simple filter works on luma only.
void filterMacroblock(const Vp8FilterStrength& strength, bool simple, std::uint8_t* y, std::ptrdiff_t lumaStride,
                      std::uint8_t* u, std::uint8_t* v, std::ptrdiff_t chromaStride, bool leftEdge, bool topEdge);

} // namespace ZARV::Webp
