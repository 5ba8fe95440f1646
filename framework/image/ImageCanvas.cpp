/*
 * Paints flat colours and soft-edged shapes straight into a borrowed pixel buffer. The constructor
 * checks the layout against the buffer once; the address arithmetic afterwards checks nothing, so
 * coordinates must lie inside the band before they reach setPixel or blend. Shapes go row by row:
 * edge runs are mixed with what is already there, and the interior between them is overwritten.
 */
#include "framework/image/ImageCanvas.h"

#include "framework/core/Exception.h"

#include <algorithm>

namespace ZARV::Image {

namespace {

// Palette colours are taken as written and may leave [0, 1]; a byte must not wrap.
std::uint8_t toByte(float component)
{
    const float value = component * 255.0f;
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
}

} // namespace

ImageCanvas::ImageCanvas(Buffer& buffer, const ImageMetadata& metadata, std::uint32_t firstRow)
    : buffer(buffer), layout(metadata), firstRow(firstRow)
{
    if (layout.channelOrder.size() < 3)
        throw UnexpectedValueException(std::to_string(layout.channelOrder.size()) + " channels", "an RGB image");
    for (std::uint32_t i = 0; i < 3; ++i)
        if (layout.channelOrder[i] >= layout.bytesPerPixel)
            throw UnexpectedValueException("channel layout", "8-bit channels");
    // Taken in 64 bits so that the product cannot wrap and let a small buffer pass.
    const std::uint64_t needed = std::uint64_t(layout.bytesPerLine) * layout.height;
    if (needed > buffer.size() || std::uint64_t(layout.bytesPerPixel) * layout.width > layout.bytesPerLine)
        throw SpaceException<std::uint64_t>(needed, buffer.size());
}

std::uint8_t* ImageCanvas::pixel(std::uint32_t x, std::uint32_t y)
{
    return buffer.data() + std::uint64_t(x) * layout.bytesPerPixel + std::uint64_t(y - firstRow) * layout.bytesPerLine;
}

void ImageCanvas::setPixel(std::uint32_t x, std::uint32_t y, const Color& colour)
{
    std::uint8_t* p = pixel(x, y);
    for (std::uint32_t c = 0; c < 3; ++c)
        p[layout.channelOrder[c]] = toByte(colour.rgb[c]);
}

void ImageCanvas::blend(std::uint32_t x, std::uint32_t y, float coverage, const Color& colour)
{
    std::uint8_t* p = pixel(x, y);
    const Color current(p[layout.channelOrder[0]] / 255.0f, p[layout.channelOrder[1]] / 255.0f,
                        p[layout.channelOrder[2]] / 255.0f);
    setPixel(x, y, Color(current, colour, coverage));
}

void ImageCanvas::fill(const Color& colour)
{
    // Comparing the difference keeps the loop right even where firstRow + height would wrap past
    // 32 bits.
    for (std::uint32_t y = firstRow; y - firstRow < layout.height; ++y)
        for (std::uint32_t x = 0; x < layout.width; ++x)
            setPixel(x, y, colour);
}

void ImageCanvas::blendRun(std::uint32_t y, const CoverageSpan& span, const Color& colour)
{
    const std::int64_t n = std::int64_t(span.last) - span.first + 1;
    // One pixel has no ramp, and n - 1 below would be a zero divisor, so it gets the mean of both
    // ends.
    if (n == 1) {
        if (span.first >= 0 && std::uint64_t(span.first) < layout.width)
            blend(std::uint32_t(span.first), y, (span.startCoverage + span.endCoverage) * 0.5f, colour);
        return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t x = span.first + i;
        if (x < 0 || std::uint64_t(x) >= layout.width)
            continue;
        // Counted from the run's own start, even left of the image, so clipping does not shift the
        // ramp: five pixels from 0 to 1 get 0, 0.25, 0.5, 0.75 and 1.
        const float f = static_cast<float>(i) / static_cast<float>(n - 1);
        blend(std::uint32_t(x), y, (1.0f - f) * span.startCoverage + f * span.endCoverage, colour);
    }
}

void ImageCanvas::draw(const CoverageShape& shape, const Color& colour)
{
    std::int64_t y = shape.firstRow;
    for (const CoverageShape::Row& row : shape.rows) {
        if (y >= std::int64_t(firstRow) + layout.height)
            break;
        if (y >= std::int64_t(firstRow)) {
            std::int32_t parity = 0;
            std::int64_t next = 0;
            for (const CoverageSpan& span : row) {
                // An odd winding sum puts the gap before this span inside the shape. With spans 2
                // to 3 and 8 to 9, each of winding 1, pixels 4 to 7 are filled.
                if (parity % 2 != 0) {
                    const std::int64_t from = std::max<std::int64_t>(next, 0);
                    const std::int64_t to = std::min<std::int64_t>(span.first, layout.width);
                    for (std::int64_t x = from; x < to; ++x)
                        setPixel(std::uint32_t(x), std::uint32_t(y), colour);
                }
                blendRun(std::uint32_t(y), span, colour);
                parity += span.winding;
                next = std::int64_t(span.last) + 1;
            }
        }
        ++y;
    }
}

} // namespace ZARV::Image
