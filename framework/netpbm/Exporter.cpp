/*
 * Writes a picture as raw NetPBM: it derives the file kind from channels and bits, checks that the
 * buffer covers the layout, then sends a text header and the rows one by one. Each row is
 * assembled in a scratch buffer, since pixels may carry padding or another channel order than the
 * file.
 */
#include "framework/netpbm/Exporter.h"

#include "framework/core/Exception.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/netpbm/Failure.h"
#include "framework/stream/TextWriter.h"

#include <algorithm>
#include <vector>

namespace ZARV::NetPbm {

void Exporter::write(const Buffer& data, const Image::Metadata& metadata)
{
    const Image::ImageMetadata image(metadata);
    const std::uint32_t bits = image.type.bits;
    if (bits > 16)
        fail("NetPBM does not allow more than 16 bits per pixel component. ");
    const Image::ImageLayout layout(image);

    unsigned kind;
    if (image.channels == 1)
        kind = bits == 1 ? 4 : 5;
    else if (image.channels == 3)
        kind = 6;
    else
        throw SupportException("NetPBM PAM");
    const std::uint32_t sampleBytes = bits <= 8 ? 1 : 2;
    // Every sample read below must lie inside its own pixel.
    if (layout.bytesPerPixel == 0 || (kind != 4 && layout.bytesPerPixel < image.channels * sampleBytes))
        throw SupportException("non-byte-aligned pixels");

    const std::uint64_t size = std::uint64_t(layout.bytesPerLine) * layout.height;
    if (size > data.size())
        throw SpaceException<std::uint64_t>(size, data.size());

    // Fetched after all checks, so a refused picture leaves no partial header behind.
    WriteStream& stream = output();
    TextWriter writer(stream);
    writer << "P" << std::uint32_t(kind) << EndOfLine << layout.width << EndOfLine << layout.height << EndOfLine;
    if (kind != 4)
        writer << std::uint32_t((1u << bits) - 1) << EndOfLine;

    // Bitmap rows are padded to whole bytes: 10 pixels take 2.
    const std::uint32_t fileRow = kind == 4 ? (layout.width + 7) / 8 : layout.width * image.channels * sampleBytes;
    std::vector<std::uint8_t> row(fileRow);
    // Testing before the decrement lets a height of 0 write no rows and keeps the unsigned y from
    // being used after it wraps.
    for (std::uint32_t y = layout.height; y-- > 0;) {
        const std::uint8_t* line = data.constData() + std::uint64_t(y) * layout.bytesPerLine;
        std::uint8_t* out = row.data();
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::uint8_t* pixel = line + x * layout.bytesPerPixel;
            if (kind == 4) {
                // Any nonzero byte sets the bit, leftmost pixel highest: x = 10 sets 0x20 in byte
                // 1.
                if (pixel[layout.channelOrder[0]] != 0)
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                continue;
            }
            for (std::uint32_t c = 0; c < image.channels; ++c)
                for (std::uint32_t b = 0; b < sampleBytes; ++b)
                    *out++ = pixel[layout.channelOrder[c] * sampleBytes + b];
        }
        stream.write(row.data(), row.size());
        // Bitmap bits are only ORed in and would carry over into the next row; the other kinds
        // overwrite every byte.
        if (kind == 4)
            std::fill(row.begin(), row.end(), 0);
    }
}

} // namespace ZARV::NetPbm
