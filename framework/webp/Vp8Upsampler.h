#pragma once

#include <cstddef>
#include <cstdint>

namespace ZARV::Webp {

// A decoded frame's planes, full-size luma and half-size chroma, from luma
// row `first` (even) on. Luma rows must be readable up to a multiple of 16
// pixels.
struct Vp8Planes {
    const std::uint8_t* y;
    const std::uint8_t* u;
    const std::uint8_t* v;
    std::ptrdiff_t lumaStride, chromaStride;
    std::uint32_t width, height;
    std::uint32_t first = 0;
};

// Writes rows `begin` to `end` of the picture as interleaved RGB, `rgb`
// pointing at row `begin`; the planes must hold the chroma rows next to
// theirs. Each pixel's chroma is interpolated from the four nearest chroma
// samples, weighted 9, 3, 3 and 1, and converted with BT.601's
// limited-range matrix in 14-bit fixed point.
void convertToRgb(const Vp8Planes& planes, std::uint32_t begin, std::uint32_t end, std::uint8_t* rgb);

} // namespace ZARV::Webp
