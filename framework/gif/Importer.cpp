#include "framework/gif/Importer.h"

#include "framework/core/ByteReader.h"
#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"
#include "framework/gif/Failure.h"
#include "framework/gif/LzwDecoder.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ZARV::Gif {

namespace {

// Reads the stream and names what it was reading when the file ends.
class Source {
public:
    explicit Source(ReadStream& stream) : stream(stream) {}

    void read(void* target, std::uint64_t count, const char* what)
    {
        try {
            stream.read(target, count);
        } catch (const StreamException&) {
            fail(std::string("file ends in the ") + what);
        }
    }

    std::uint8_t byte(const char* what)
    {
        std::uint8_t value;
        read(&value, 1, what);
        return value;
    }

    // Data sub-blocks up to the empty one that ends them, appended to `kept`
    // unless it is null.
    void subBlocks(std::vector<std::uint8_t>* kept, const char* what)
    {
        std::uint8_t block[255];
        while (const std::uint8_t length = byte(what)) {
            read(block, length, what);
            if (kept)
                kept->insert(kept->end(), block, block + length);
        }
    }

private:
    ReadStream& stream;
};

// A colour table as RGBA: entries past the table's size are marked, so that
// an index beyond it is found where pixels are converted.
struct Colors {
    std::array<std::uint8_t, 256 * 4> rgba{};
    std::array<std::uint8_t, 256> beyond{};
    unsigned size = 0;

    void read(Source& source, unsigned sizeField, const char* what)
    {
        size = 2u << sizeField;
        std::uint8_t rgb[256 * 3];
        source.read(rgb, size * 3, what);
        for (unsigned i = 0; i < 256; ++i) {
            beyond[i] = i >= size;
            if (i < size) {
                std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
                rgba[i * 4 + 3] = 0xFF;
            }
        }
    }
};

// Rows of the image in the order they are stored: top to bottom, or the
// four passes of an interlaced image.
std::vector<std::uint32_t> rowOrder(std::uint32_t height, bool interlaced)
{
    std::vector<std::uint32_t> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (std::uint32_t y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr std::uint32_t passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes)
        for (std::uint64_t y = pass[0]; y < height; y += pass[1])
            rows.push_back(std::uint32_t(y));
    return rows;
}

struct Frame {
    std::uint32_t left, top, width, height;
    bool interlaced;
};

// The image's indices as colours of the screen, file row 0 at the last
// buffer row; parts beyond the screen are dropped.
void place(const std::uint8_t* indices, const Frame& frame, const Colors& colors, std::uint32_t screenWidth,
           std::uint32_t screenHeight, unsigned channels, std::uint8_t* out)
{
    const std::uint32_t visibleWidth = frame.left < screenWidth ? std::min(frame.width, screenWidth - frame.left) : 0;
    const std::vector<std::uint32_t> rows = rowOrder(frame.height, frame.interlaced);
    std::uint8_t beyond = 0;
    for (std::uint32_t r = 0; r < frame.height; ++r) {
        const std::uint8_t* row = indices + std::uint64_t(r) * frame.width;
        const std::uint64_t y = std::uint64_t(frame.top) + rows[r];
        if (y >= screenHeight || visibleWidth == 0)
            continue;
        std::uint8_t* target = out + ((screenHeight - 1 - y) * screenWidth + frame.left) * channels;
        if (channels == 4) {
            for (std::uint32_t x = 0; x < visibleWidth; ++x) {
                beyond |= colors.beyond[row[x]];
                std::memcpy(target + 4 * x, &colors.rgba[row[x] * 4], 4);
            }
        } else {
            for (std::uint32_t x = 0; x < visibleWidth; ++x) {
                beyond |= colors.beyond[row[x]];
                std::memcpy(target + 3 * x, &colors.rgba[row[x] * 4], 3);
            }
        }
        if (beyond)
            break;
    }
    if (beyond)
        fail("colour index beyond the colour table of " + std::to_string(colors.size) + " entries");
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    Source source(input());
    std::uint8_t header[13];
    source.read(header, 6, "header");
    if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0)
        fail("signature is neither GIF87a nor GIF89a");
    source.read(header + 6, 7, "logical screen descriptor");
    const ByteReader screen(header, sizeof header);
    const std::uint32_t screenWidth = screen.u16(6);
    const std::uint32_t screenHeight = screen.u16(8);
    Image::checkPictureSize(screenWidth, screenHeight);
    if (screenWidth == 0 || screenHeight == 0)
        fail("logical screen of " + std::to_string(screenWidth) + " × " + std::to_string(screenHeight) + " pixels");
    Colors global;
    const bool hasGlobal = header[10] & 0x80;
    if (hasGlobal)
        global.read(source, header[10] & 7, "global colour table");

    // The graphic control extension before the image says which index is transparent.
    int transparent = -1;
    for (;;) {
        const std::uint8_t introducer = source.byte("block before the first image");
        if (introducer == 0x2C)
            break;
        if (introducer == 0x3B)
            fail("no image before the trailer");
        if (introducer != 0x21)
            fail("unknown block introducer " + hexadecimal(introducer, 2));
        const std::uint8_t label = source.byte("extension");
        if (label == 0xF9) {
            const std::uint8_t length = source.byte("graphic control extension");
            if (length != 4)
                fail("graphic control extension of " + std::to_string(length) + " bytes");
            std::uint8_t control[4];
            source.read(control, 4, "graphic control extension");
            transparent = (control[0] & 1) ? control[3] : -1;
        }
        source.subBlocks(nullptr, "extension");
    }

    std::uint8_t descriptor[9];
    source.read(descriptor, 9, "image descriptor");
    const ByteReader fields(descriptor, sizeof descriptor);
    const Frame frame{fields.u16(0), fields.u16(2), fields.u16(4), fields.u16(6), bool(descriptor[8] & 0x40)};
    const std::uint64_t framePixels = std::uint64_t(frame.width) * frame.height;
    if (framePixels > Image::pictureLimit)
        fail("image of " + std::to_string(frame.width) + " × " + std::to_string(frame.height) +
             " pixels is larger than the limit of " + std::to_string(Image::pictureLimit) + " pixels");
    Colors local;
    if (descriptor[8] & 0x80)
        local.read(source, descriptor[8] & 7, "local colour table");
    else if (!hasGlobal)
        fail("image without a colour table");
    Colors& colors = (descriptor[8] & 0x80) ? local : global;

    LzwDecoder decoder(source.byte("image data"));
    std::vector<std::uint8_t> compressed;
    source.subBlocks(&compressed, "image data");
    // Left uninitialised: memory is claimed as the data fills it, not as the
    // header asks.
    const std::unique_ptr<std::uint8_t[]> indices(new std::uint8_t[framePixels + LzwDecoder::SLACK]);
    const std::uint32_t decoded =
        decoder.decode(compressed.data(), compressed.size(), indices.get(), std::uint32_t(framePixels));
    if (decoded < framePixels)
        fail("image data ends after " + std::to_string(decoded) + " of " + std::to_string(framePixels) + " pixels");
    compressed = std::vector<std::uint8_t>();

    const bool covers = frame.left == 0 && frame.top == 0 && frame.width >= screenWidth && frame.height >= screenHeight;
    const unsigned channels = transparent >= 0 || !covers ? 4 : 3;
    if (transparent >= 0) {
        colors.rgba[transparent * 4 + 3] = 0;
        colors.beyond[transparent] = 0;
    }
    Image::ImageMetadata image(screenWidth, screenHeight, channels, channels * 8);
    // At most 4 bytes for each of the limit's pixels.
    data.setSize(std::uint32_t(std::uint64_t(screenWidth) * screenHeight * channels));
    if (!covers)
        std::memset(data.data(), 0, data.size());
    place(indices.get(), frame, colors, screenWidth, screenHeight, channels, data.data());
    metadata.assign(image);
}

} // namespace ZARV::Gif
