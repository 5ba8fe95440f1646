#pragma once

#include <cstddef>
#include <cstdint>

namespace ZARV::Webp {

// Whole-block modes of 16 × 16 luma and 8 × 8 chroma; SUBBLOCKS splits
// luma into sixteen 4 × 4 blocks of their own modes.
enum BlockMode : std::uint8_t { DC_PRED, V_PRED, H_PRED, TM_PRED, SUBBLOCKS };

enum SubblockMode : std::uint8_t { B_DC, B_TM, B_VE, B_HE, B_LD, B_RD, B_VR, B_VL, B_HD, B_HU };

// Predicts a size × size block at `pixels` from the row above it and the
// column left of it, which hold 127 and 129 beyond the picture's edges.
// DC prediction averages only the edges that lie within the picture.
void predictBlock(BlockMode mode, std::uint32_t size, std::uint8_t* pixels, std::ptrdiff_t stride, bool above,
                  bool left);

// Predicts a 4 × 4 luma block; the four pixels above and to its right are
// passed apart, as for the right column they come from the row above the
// macroblock.
void predictSubblock(SubblockMode mode, std::uint8_t* pixels, std::ptrdiff_t stride, const std::uint8_t* aboveRight);

} // namespace ZARV::Webp
