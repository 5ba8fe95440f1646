#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ZARV::Webp {

class LosslessBitReader;

// The lossless bitstream: prefix codes with meta codes by region, a colour
// cache, backward references, and the four transforms.
class LosslessDecoder {
public:
    struct Header {
        std::uint32_t width = 0, height = 0;
        // The encoder's word that some alpha differs from 255.
        bool alpha = false;
    };

    // The five bytes before the image stream; refuses a wrong signature or version.
    static Header readHeader(const std::uint8_t* data, std::size_t size);

    // Takes each row of width 0xAARRGGBB pixels, top row first.
    using Rows = std::function<void(const std::uint32_t* row)>;

    // An image stream, the bitstream after its header or the compressed
    // alpha of a lossy picture, its rows handed to `rows` as they are
    // decoded: only what backward references may still reach is kept, a few
    // megabytes however large the picture.
    static void decodeStream(LosslessBitReader& bits, std::uint32_t width, std::uint32_t height, const Rows& rows);
    static void decodeStream(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t height,
                             const Rows& rows);
};

} // namespace ZARV::Webp
