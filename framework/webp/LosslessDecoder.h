#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Webp {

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

    // A whole lossless bitstream (the payload of its chunk) as 0xAARRGGBB
    // pixels, rows top-down; `header` receives its header.
    static std::vector<std::uint32_t> decode(const std::uint8_t* data, std::size_t size, Header& header);

    // An image stream with no header of its own, of a size known beforehand
    // (the compressed alpha of a lossy picture).
    static std::vector<std::uint32_t> decodeStream(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                                                   std::uint32_t height);
};

} // namespace ZARV::Webp
