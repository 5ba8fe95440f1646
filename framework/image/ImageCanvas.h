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
    // The buffer must hold the rows the metadata describes: the image's rows
    // from firstRow on, so that a band of a larger image can be drawn with its
    // coordinates; whatever falls outside the band is left out.
    ImageCanvas(Buffer& buffer, const ImageMetadata& metadata, std::uint32_t firstRow = 0);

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
    std::uint32_t firstRow;
};

} // namespace ZARV::Image
