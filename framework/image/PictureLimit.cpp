#include "framework/image/PictureLimit.h"

#include "framework/core/Exception.h"

#include <string>

namespace ZARV::Image {

void checkPictureSize(std::uint64_t width, std::uint64_t height)
{
    if (width * height > PIXEL_LIMIT)
        throw WhatException("Picture of " + std::to_string(width) + " \u00D7 " + std::to_string(height) +
                            " pixels is larger than the limit of " + std::to_string(PIXEL_LIMIT) + " pixels.");
}

} // namespace ZARV::Image
