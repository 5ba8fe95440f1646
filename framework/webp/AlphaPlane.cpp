/*
 * Decodes the alpha chunk of a WebP picture into one byte per pixel, row by row. The chunk's first
 * byte selects the compression and the prediction filter, and the rest holds the values, either
 * raw or as a lossless image stream. Both forms fill the same plane, which unfilter() then turns
 * from differences into alpha values in place.
 */
#include "framework/webp/AlphaPlane.h"

#include "framework/webp/Failure.h"
#include "framework/webp/LosslessDecoder.h"

#include <algorithm>
#include <string>

namespace ZARV::Webp {

namespace {

enum Filter : unsigned { NONE = 0, HORIZONTAL = 1, VERTICAL = 2, GRADIENT = 3 };

// Every filter predicts the first row from the left and the first column
// from above; the rest by its own rule.
void unfilter(std::vector<std::uint8_t>& alpha, std::uint32_t width, std::uint32_t height, unsigned filter)
{
    if (filter == NONE || width == 0 || height == 0)
        return;
    // Sums wrap modulo 256. Going left to right and top to bottom matters, since each prediction
    // needs neighbours that are already restored.
    std::uint8_t* row = alpha.data();
    for (std::uint32_t x = 1; x < width; ++x)
        row[x] = std::uint8_t(row[x] + row[x - 1]);
    for (std::uint32_t y = 1; y < height; ++y) {
        const std::uint8_t* above = row;
        row += width;
        row[0] = std::uint8_t(row[0] + above[0]);
        switch (filter) {
        case HORIZONTAL:
            for (std::uint32_t x = 1; x < width; ++x)
                row[x] = std::uint8_t(row[x] + row[x - 1]);
            break;
        case VERTICAL:
            for (std::uint32_t x = 1; x < width; ++x)
                row[x] = std::uint8_t(row[x] + above[x]);
            break;
        // Only GRADIENT is left here. With 200 to the left, 100 above and 20 above left, 280 is
        // clamped to 255, and a stored 10 gives 265, kept as 9.
        default:
            for (std::uint32_t x = 1; x < width; ++x) {
                const int predicted = std::clamp(int(row[x - 1]) + int(above[x]) - int(above[x - 1]), 0, 255);
                row[x] = std::uint8_t(row[x] + predicted);
            }
            break;
        }
    }
}

} // namespace

std::vector<std::uint8_t> AlphaPlane::decode(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                                             std::uint32_t height)
{
    if (size < 1)
        fail("alpha chunk is empty");
    // A first byte of 0x05 means compression 1 with filter 1, HORIZONTAL.
    const unsigned compression = data[0] & 3, filter = data[0] >> 2 & 3;
    // Bits 4 and 5 only say how the encoder prepared the values.
    if (data[0] >> 6 != 0)
        fail("alpha chunk with reserved bits set");
    if (compression > 1)
        fail("alpha compression method " + std::to_string(compression));
    const std::size_t pixels = std::size_t(width) * height;
    std::vector<std::uint8_t> alpha;
    if (compression == 0) {
        // Bytes beyond the last pixel are ignored.
        if (size - 1 < pixels)
            fail("alpha chunk shorter than the picture");
        alpha.assign(data + 1, data + 1 + pixels);
    } else {
        // The values are the green channel, taken row by row.
        alpha.resize(pixels);
        // Keeps its place between calls, so the rows must arrive from top to bottom.
        std::uint8_t* to = alpha.data();
        LosslessDecoder::decodeStream(data + 1, size - 1, width, height, [&](const std::uint32_t* row) {
            for (std::uint32_t x = 0; x < width; ++x)
                *to++ = std::uint8_t(row[x] >> 8);
        });
    }
    unfilter(alpha, width, height, filter);
    return alpha;
}

} // namespace ZARV::Webp
