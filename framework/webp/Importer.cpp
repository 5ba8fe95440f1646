#include "framework/webp/Importer.h"

#include "framework/core/Exception.h"
#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/SourceWindow.h"
#include "framework/webp/AlphaPlane.h"
#include "framework/webp/Container.h"
#include "framework/webp/Failure.h"
#include "framework/webp/LosslessBitReader.h"
#include "framework/webp/LosslessDecoder.h"
#include "framework/webp/Vp8Decoder.h"

#include <cstring>
#include <optional>

namespace ZARV::Webp {

namespace {

// The canvas row by row, top row first: into the buffer, bottom row first,
// or one at a time to a taker. Blending the first frame over the empty
// canvas leaves it as it is.
class CanvasRows {
public:
    CanvasRows(const Container& c, unsigned channels, std::uint8_t* buffer, Image::DataImporter::RowTaker* taker)
        : c(c), line(std::size_t(c.canvasWidth) * channels), before(std::size_t(c.frameX) * channels),
          inside(std::size_t(c.frameWidth) * channels), buffer(buffer), taker(taker)
    {
        if (taker)
            row.resize(line);
    }

    // The frame's next row, whose pixels `fill(at)` writes; the empty rows above the frame come first.
    template <class Fill>
    void frameRow(Fill fill)
    {
        while (y < c.frameY)
            emptyRow();
        std::uint8_t* at = start();
        std::memset(at, 0, before);
        fill(at + before);
        std::memset(at + before + inside, 0, line - before - inside);
        end();
    }
    // The empty rows below the frame.
    void finish()
    {
        while (y < c.canvasHeight)
            emptyRow();
    }

private:
    std::uint8_t* start() { return taker ? row.data() : buffer + std::size_t(c.canvasHeight - 1 - y) * line; }
    void end()
    {
        if (taker)
            taker->take(row.data());
        ++y;
    }
    void emptyRow()
    {
        std::memset(start(), 0, line);
        end();
    }

    const Container& c;
    const std::size_t line, before, inside;
    std::uint8_t* const buffer;
    Image::DataImporter::RowTaker* const taker;
    std::vector<std::uint8_t> row;
    std::uint32_t y = 0;
};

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

// Sets the metadata and returns the channels of its pixels.
unsigned describe(const Container& c, bool frameAlpha, Image::Metadata& metadata)
{
    const bool covers = c.frameWidth == c.canvasWidth && c.frameHeight == c.canvasHeight;
    const unsigned channels = c.alphaFlag || frameAlpha || !covers ? 4 : 3;
    metadata.assign(Image::ImageMetadata(c.canvasWidth, c.canvasHeight, channels, channels * 8));
    if (c.exif) {
        // Some writers keep the JPEG marker's "Exif" prefix.
        const bool prefixed = c.exif.size >= 6 && std::memcmp(c.exif.data, "Exif\0\0", 6) == 0;
        const std::size_t skip = prefixed ? 6 : 0;
        Exif::Block(c.exif.data + skip, c.exif.size - skip).describe(metadata);
    }
    return channels;
}

// The buffer for the canvas, none where a taker takes its rows.
std::uint8_t* canvasBuffer(const Container& c, unsigned channels, DynamicBuffer& data, bool taken)
{
    if (taken)
        return nullptr;
    // At most 2^28 pixels of four bytes.
    data.setSize(std::uint32_t(std::uint64_t(c.canvasWidth) * c.canvasHeight * channels));
    return data.data();
}

// The input itself where it can seek, or else the file read whole from it.
class SeekableInput {
public:
    explicit SeekableInput(ReadStream& input) : random(dynamic_cast<RandomReadStream*>(&input))
    {
        try {
            // A stream that can tell where it ends can seek; pipes throw here.
            if (random && random->size() >= random->tell())
                return;
        } catch (const Exception&) {
        }
        file = Container::readFile(input);
        if (file.size() > UINT32_MAX)
            fail("file of more than 4 GB read from a stream that cannot seek");
        held.emplace(file.data(), std::uint32_t(file.size()));
        memory.emplace(*held);
        random = &*memory;
    }

    RandomReadStream& stream() { return *random; }

private:
    RandomReadStream* random;
    std::vector<std::uint8_t> file;
    std::optional<BorrowConstBuffer> held;
    std::optional<ConstBufferStream> memory;
};

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    SeekableInput in(input());
    const Container c(in.stream());
    // The frame's rows are decoded straight into the canvas or handed to the
    // taker; no whole frame is held beside them.
    if (c.lossless) {
        const unsigned channels = describe(c, c.losslessHeader.alpha, metadata);
        const bool taken = rowTaker && rowTaker->takesRows(metadata);
        CanvasRows canvas(c, channels, canvasBuffer(c, channels, data, taken), taken ? rowTaker : nullptr);
        SourceWindow window(in.stream(), c.imageStreamAt, c.imageStreamSize);
        LosslessBitReader bits(window);
        LosslessDecoder::decodeStream(bits, c.frameWidth, c.frameHeight, [&](const std::uint32_t* row) {
            canvas.frameRow([&](std::uint8_t* at) {
                channels == 4 ? unpack<4>(row, c.frameWidth, at) : unpack<3>(row, c.frameWidth, at);
            });
        });
        canvas.finish();
        return;
    }
    const std::vector<std::uint8_t> alpha =
        c.alpha ? AlphaPlane::decode(c.alpha.data, c.alpha.size, c.frameWidth, c.frameHeight)
                : std::vector<std::uint8_t>();
    const unsigned channels = describe(c, !alpha.empty(), metadata);
    const bool taken = rowTaker && rowTaker->takesRows(metadata);
    CanvasRows canvas(c, channels, canvasBuffer(c, channels, data, taken), taken ? rowTaker : nullptr);
    std::uint32_t r = 0;
    decodeVp8Rows(c.bitstream.data, c.bitstream.size, [&](const std::uint8_t* rgb) {
        canvas.frameRow([&](std::uint8_t* at) {
            if (channels == 3) {
                std::memcpy(at, rgb, std::size_t(c.frameWidth) * 3);
                return;
            }
            const std::uint8_t* a = alpha.empty() ? nullptr : alpha.data() + std::size_t(r) * c.frameWidth;
            for (std::uint32_t x = 0; x < c.frameWidth; ++x, at += 4, rgb += 3) {
                std::memcpy(at, rgb, 3);
                at[3] = a ? a[x] : 0xFF;
            }
        });
        ++r;
    });
    canvas.finish();
}

} // namespace ZARV::Webp
