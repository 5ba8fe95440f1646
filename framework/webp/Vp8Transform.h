#pragma once

#include <cstddef>
#include <cstdint>

namespace ZARV::Webp {

// The inverse Walsh-Hadamard transform of a Y2 block: the 16 results are
// the DC coefficients of the macroblock's luma blocks, stored at
// out[16 * i] for block i in raster order.
void inverseWalshHadamard(const std::int16_t in[16], std::int16_t* out);

// Adds the inverse DCT of a block of coefficients (natural order) to the
// 4 × 4 pixels at `pixels`, clamping to 0 to 255.
void addInverseDct(const std::int16_t in[16], std::uint8_t* pixels, std::ptrdiff_t stride);

// The same for a block whose only non-zero coefficient is its DC.
void addInverseDc(std::int32_t dc, std::uint8_t* pixels, std::ptrdiff_t stride);

} // namespace ZARV::Webp
