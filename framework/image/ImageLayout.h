#pragma once

#include "framework/image/Metadata.h"

#include <cstdint>
#include <vector>

namespace ZARV::Image {

// Byte layout of an image buffer, derived from its metadata.
class ImageLayout {
public:
    explicit ImageLayout(const Metadata& metadata);

    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerPixel;
    std::uint32_t bytesPerLine;
    // Buffer position of each channel within a pixel.
    std::vector<std::uint32_t> channelOrder;
};

} // namespace ZARV::Image
