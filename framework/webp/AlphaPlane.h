#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Webp {

// The alpha chunk of a lossy picture: one byte per pixel, stored raw or as
// the green channel of a lossless image stream, and possibly filtered
// (predicted from the left, from above, or by gradient).
class AlphaPlane {
public:
    // The chunk's payload for a picture of width x height; rows top-down.
    static std::vector<std::uint8_t> decode(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                                            std::uint32_t height);
};

} // namespace ZARV::Webp
