#pragma once

#include "framework/core/Color.h"
#include "framework/core/CoverageShape.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

#include <cstdint>

namespace ZARV::Image {

// Paints into an 8-bit RGB image owned by someone else.
class ImageCanvas {
public:
    // The buffer must hold the whole image the metadata describes.
    ImageCanvas(Buffer& buffer, const ImageMetadata& metadata);

    void fill(const Color& colour);
    // Components outside [0, 1] saturate.
    void setPixel(std::uint32_t x, std::uint32_t y, const Color& colour);
    // Rows and columns outside the image are left out.
    void draw(const CoverageShape& shape, const Color& colour);

private:
    void blendRun(std::uint32_t y, const CoverageSpan& span, const Color& colour);
    void blend(std::uint32_t x, std::uint32_t y, float coverage, const Color& colour);
    std::uint8_t* pixel(std::uint32_t x, std::uint32_t y);

    Buffer& buffer;
    ImageLayout layout;
};

} // namespace ZARV::Image
