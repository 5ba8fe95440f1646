/*
 * Turns decoded component planes into the finished picture buffer and its metadata. The reduced
 * size fixes a layout, the layout fixes the buffer size, and rows are then written from the top of
 * the picture into lines counted from the end of the buffer. Gray rows are copied straight across;
 * colour rows are resampled to picture width, converted in chunks and stored in the layout's
 * channel order. Colour rows may be split over threads, which share the buffer but write separate
 * lines.
 */
#include "framework/jpeg/ColorOutput.h"

#include "framework/core/ParallelWork.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/jpeg/Resampler.h"

#include <algorithm>

namespace ZARV::Jpeg {

namespace {

// Smaller pictures are not worth a thread.
constexpr std::uint32_t ROWS_PER_THREAD = 256;

// Pixels converted at a time, a fixed count the compiler can vectorize.
constexpr std::uint32_t CHUNK = 16;

// YCbCr to RGB for up to CHUNK pixels.
void convertChunk(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, std::uint32_t n,
                  std::uint8_t rgb[3][CHUNK])
{
    // Zero-filled, so the fixed-length loop below reads defined values even when n is less than
    // CHUNK.
    unsigned char y[CHUNK] = {}, cb[CHUNK] = {}, cr[CHUNK] = {};
    std::copy_n(luma, n, y);
    std::copy_n(blue, n, cb);
    std::copy_n(red, n, cr);
    for (std::uint32_t j = 0; j < CHUNK; ++j) {
        const float l = float(y[j]);
        const float u = float(cb[j]) - 128.0f;
        const float v = float(cr[j]) - 128.0f;
        // With y 100, cb 128 and cr 228, v is 100: red is 240.2, green 28.59 and blue 100, stored
        // as 240, 28 and 100.
        rgb[0][j] = clampToByte(l + 1.402f * v);
        rgb[1][j] = clampToByte((l - 0.3441f * u) - 0.7141f * v);
        rgb[2][j] = clampToByte(l + 1.772f * u);
    }
}

} // namespace

void ColorOutput::deliver(const Plane* const planes[3], DynamicBuffer& data, Image::Metadata& metadata) const
{
    const std::uint32_t channels = components == 1 ? 1 : 3;
    // Rounded up, so a partly covered last pixel is kept: 1001 at reduction 3 gives 126, not 125.
    const std::uint32_t imageWidth = ceilDivide(image.first, 1u << reduction);
    const std::uint32_t imageHeight = ceilDivide(image.second, 1u << reduction);
    Image::ImageMetadata picture(imageWidth, imageHeight, channels, 8 * channels);
    const Image::ImageLayout layout(picture);
    data.setSize(layout.bytesPerLine * imageHeight);
    // The buffer holds the picture bottom row first.
    std::uint8_t* const bytes = data.data();
    auto line = [&](std::uint32_t y) { return bytes + std::size_t(imageHeight - 1 - y) * layout.bytesPerLine; };
    if (channels == 1) {
        // Gray skips the resampler: rows are read imageWidth samples apart, so the plane must be
        // exactly that wide.
        const Plane& gray = *planes[0];
        for (std::uint32_t y = 0; y < imageHeight; ++y)
            std::copy_n(gray.data() + std::size_t(y) * imageWidth, imageWidth, line(y));
    } else {
        // Rows are independent; each range resamples its own. The layout is
        // copied in, as byte stores could otherwise alias it.
        parallelRanges(imageHeight, ROWS_PER_THREAD, [&](std::uint32_t first, std::uint32_t end) {
            const std::uint32_t r = layout.channelOrder[0], g = layout.channelOrder[1], b = layout.channelOrder[2];
            const std::uint32_t step = layout.bytesPerPixel;
            Resampler luma(*planes[0], imageWidth, imageHeight, {reduction, planeSizes[0], image});
            Resampler blue(*planes[1], imageWidth, imageHeight, {reduction, planeSizes[1], image});
            Resampler red(*planes[2], imageWidth, imageHeight, {reduction, planeSizes[2], image});
            for (std::uint32_t y = first; y < end; ++y) {
                const unsigned char* lumaRow = luma.row(y);
                const unsigned char* blueRow = blue.row(y);
                const unsigned char* redRow = red.row(y);
                std::uint8_t* pixel = line(y);
                for (std::uint32_t x = 0; x < imageWidth; x += CHUNK) {
                    // A width of 35 is taken as 16, 16 and 3 pixels.
                    const std::uint32_t n = std::min(CHUNK, imageWidth - x);
                    std::uint8_t rgb[3][CHUNK] = {};
                    if (untransformed) {
                        std::copy_n(lumaRow + x, n, rgb[0]);
                        std::copy_n(blueRow + x, n, rgb[1]);
                        std::copy_n(redRow + x, n, rgb[2]);
                    } else {
                        convertChunk(lumaRow + x, blueRow + x, redRow + x, n, rgb);
                    }
                    // Stops at n, which keeps the chunk's padding out of the buffer; pixel runs on
                    // from one chunk to the next.
                    for (std::uint32_t j = 0; j < n; ++j, pixel += step) {
                        pixel[r] = rgb[0][j];
                        pixel[g] = rgb[1][j];
                        pixel[b] = rgb[2][j];
                    }
                }
            }
        });
    }
    // Set last, so an exception above leaves the caller's metadata untouched.
    metadata.assign(picture);
}

} // namespace ZARV::Jpeg
