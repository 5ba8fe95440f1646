#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Webp {

struct Vp8Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // top row first, three bytes per pixel
};

// Decodes a VP8 key frame, `data` being the VP8 chunk's payload from the
// frame tag on. Damaged data raises a format error naming the fault.
Vp8Picture decodeVp8(const std::uint8_t* data, std::size_t size);

} // namespace ZARV::Webp
