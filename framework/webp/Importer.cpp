#include "framework/webp/Importer.h"

#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"
#include "framework/webp/AlphaPlane.h"
#include "framework/webp/Container.h"
#include "framework/webp/Failure.h"
#include "framework/webp/LosslessDecoder.h"
#include "framework/webp/Vp8Decoder.h"

#include <cstring>

namespace ZARV::Webp {

namespace {

// Writes the canvas, bottom row first, `channels` bytes a pixel, and has
// `frameRow(r, at)` write row r of the frame (counted from the top) at `at`.
// Blending the first frame over the empty canvas leaves it as it is.
template <class FrameRow>
void writeCanvas(const Container& c, unsigned channels, std::uint8_t* out, FrameRow frameRow)
{
    const std::size_t line = std::size_t(c.canvasWidth) * channels;
    const std::size_t before = std::size_t(c.frameX) * channels, inside = std::size_t(c.frameWidth) * channels;
    for (std::uint32_t y = 0; y < c.canvasHeight; ++y) {
        std::uint8_t* row = out + std::size_t(c.canvasHeight - 1 - y) * line;
        if (y < c.frameY || y >= c.frameY + c.frameHeight) {
            std::memset(row, 0, line);
            continue;
        }
        std::memset(row, 0, before);
        frameRow(y - c.frameY, row + before);
        std::memset(row + before + inside, 0, line - before - inside);
    }
}

// Pixels 0xAARRGGBB as bytes R, G, B (and A).
template <unsigned channels>
void unpack(const std::uint32_t* argb, std::uint32_t count, std::uint8_t* out)
{
    for (std::uint32_t x = 0; x < count; ++x, out += channels) {
        out[0] = std::uint8_t(argb[x] >> 16);
        out[1] = std::uint8_t(argb[x] >> 8);
        out[2] = std::uint8_t(argb[x]);
        if constexpr (channels == 4)
            out[3] = std::uint8_t(argb[x] >> 24);
    }
}

// Sets the metadata and sizes the buffer; the file is released first, as
// nothing is read from it any more, so that it and the canvas are never held
// together with the decoded frame.
void describe(const Container& c, std::vector<std::uint8_t>& file, bool frameAlpha, Image::Metadata& metadata,
              DynamicBuffer& data, unsigned& channels)
{
    const bool covers = c.frameWidth == c.canvasWidth && c.frameHeight == c.canvasHeight;
    channels = c.alphaFlag || frameAlpha || !covers ? 4 : 3;
    metadata.assign(Image::ImageMetadata(c.canvasWidth, c.canvasHeight, channels, channels * 8));
    if (c.exif) {
        // Some writers keep the JPEG marker's "Exif" prefix.
        const bool prefixed = c.exif.size >= 6 && std::memcmp(c.exif.data, "Exif\0\0", 6) == 0;
        const std::size_t skip = prefixed ? 6 : 0;
        Exif::Block(c.exif.data + skip, c.exif.size - skip).describe(metadata);
    }
    std::vector<std::uint8_t>().swap(file);
    // At most 2^28 pixels of four bytes.
    data.setSize(std::uint32_t(std::uint64_t(c.canvasWidth) * c.canvasHeight * channels));
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    std::vector<std::uint8_t> file = Container::readFile(input());
    const Container c(file);
    unsigned channels = 0;
    if (c.lossless) {
        LosslessDecoder::Header header;
        const std::vector<std::uint32_t> argb = LosslessDecoder::decode(c.bitstream.data, c.bitstream.size, header);
        describe(c, file, header.alpha, metadata, data, channels);
        writeCanvas(c, channels, data.data(), [&](std::size_t r, std::uint8_t* at) {
            const std::uint32_t* row = argb.data() + r * c.frameWidth;
            channels == 4 ? unpack<4>(row, c.frameWidth, at) : unpack<3>(row, c.frameWidth, at);
        });
        return;
    }
    const Vp8Picture picture = decodeVp8(c.bitstream.data, c.bitstream.size);
    const std::size_t pixels = std::size_t(c.frameWidth) * c.frameHeight;
    if (picture.width != c.frameWidth || picture.height != c.frameHeight || picture.rgb.size() != pixels * 3)
        fail("lossy picture of another size than its header");
    const std::vector<std::uint8_t> alpha =
        c.alpha ? AlphaPlane::decode(c.alpha.data, c.alpha.size, c.frameWidth, c.frameHeight)
                : std::vector<std::uint8_t>();
    describe(c, file, !alpha.empty(), metadata, data, channels);
    const std::uint8_t* rgb = picture.rgb.data();
    writeCanvas(c, channels, data.data(), [&](std::size_t r, std::uint8_t* at) {
        const std::uint8_t* from = rgb + r * c.frameWidth * 3;
        if (channels == 3) {
            std::memcpy(at, from, std::size_t(c.frameWidth) * 3);
            return;
        }
        const std::uint8_t* a = alpha.empty() ? nullptr : alpha.data() + r * c.frameWidth;
        for (std::uint32_t x = 0; x < c.frameWidth; ++x, at += 4, from += 3) {
            std::memcpy(at, from, 3);
            at[3] = a ? a[x] : 0xFF;
        }
    });
}

} // namespace ZARV::Webp
