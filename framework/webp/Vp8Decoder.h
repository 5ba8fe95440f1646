#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ZARV::Webp {

struct Vp8Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // top row first, three bytes per pixel
};

// Takes each row of a picture, three bytes (R, G, B) a pixel, top row first.
using Vp8Rows = std::function<void(const std::uint8_t* rgb)>;

// Decodes a VP8 key frame, `data` being the VP8 chunk's payload from the
// frame tag on, and hands its rows to `rows` as they are finished (on a
// thread of their own, one after the other): only a window of macroblock
// rows is held, whatever the picture's height. Damaged data raises a format
// error naming the fault.
void decodeVp8Rows(const std::uint8_t* data, std::size_t size, const Vp8Rows& rows);

// The same frame whole.
Vp8Picture decodeVp8(const std::uint8_t* data, std::size_t size);

} // namespace ZARV::Webp
