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
#include <functional>
#include <memory>
#include <span>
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

    // Data sub-blocks up to the empty one that ends them.
    void skipSubBlocks(const char* what)
    {
        while (const std::uint8_t length = byte(what))
            read(block, length, what);
    }

    // The next data sub-block of the image data; empty at the block that
    // ends them, and after it.
    std::span<const std::uint8_t> imageData()
    {
        const std::uint8_t length = dataEnded ? 0 : byte("image data");
        dataEnded = length == 0;
        read(block, length, "image data");
        return {block, length};
    }

    // The image data's sub-blocks that decoding left, checked to the end.
    void skipImageData()
    {
        while (!imageData().empty()) {
        }
    }

private:
    ReadStream& stream;
    std::uint8_t block[255];
    bool dataEnded = false;
};

// A colour table as RGBA: entries past the table's size are marked, so that
// an index beyond it is found where pixels are converted.
struct Colors {
    std::array<std::uint8_t, 256 * 4> rgba{};
    std::array<std::uint8_t, 256> beyond{};
    unsigned size = 0;

    void read(Source& source, unsigned sizeField, const char* what)
    {
        // The field runs from 0 to 7, giving 2 to 256 entries; callers mask it to three bits,
        // which keeps the read below within `rgb`.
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
    // First row and step of each pass. A height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9: each row
    // once, so the list has as many entries as the image has rows.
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

// What the blocks up to the image data say.
struct Picture {
    std::uint32_t screenWidth = 0, screenHeight = 0;
    Frame frame{};
    Colors colors;
    // Whether the image fills the screen, which then needs no clearing.
    bool covers = true;
    unsigned channels = 3;

    std::uint64_t framePixels() const { return std::uint64_t(frame.width) * frame.height; }
    std::uint32_t visibleWidth() const
    {
        return frame.left < screenWidth ? std::min(frame.width, screenWidth - frame.left) : 0;
    }
    std::uint64_t lineBytes() const { return std::uint64_t(screenWidth) * channels; }
    // Where in a screen row the image's row starts.
    std::uint64_t rowStart() const { return std::uint64_t(frame.left) * channels; }
};

void refuseIndexBeyond(const Picture& picture)
{
    fail("colour index beyond the colour table of " + std::to_string(picture.colors.size) + " entries");
}

// The visible part of an image row as colours of a screen row; false where
// an index lies beyond the colour table.
bool placeRow(const std::uint8_t* indices, const Picture& picture, std::uint8_t* target)
{
    const Colors& colors = picture.colors;
    const std::uint32_t visible = picture.visibleWidth();
    std::uint8_t beyond = 0;
    if (picture.channels == 4) {
        for (std::uint32_t x = 0; x < visible; ++x) {
            beyond |= colors.beyond[indices[x]];
            std::memcpy(target + 4 * x, &colors.rgba[indices[x] * 4], 4);
        }
    } else {
        for (std::uint32_t x = 0; x < visible; ++x) {
            beyond |= colors.beyond[indices[x]];
            std::memcpy(target + 3 * x, &colors.rgba[indices[x] * 4], 3);
        }
    }
    return !beyond;
}

void refuseShortData(std::uint64_t decoded, const Picture& picture)
{
    fail("image data ends after " + std::to_string(decoded) + " of " + std::to_string(picture.framePixels()) +
         " pixels");
}

// The whole image's indices, its rows as the file stores them.
std::unique_ptr<std::uint8_t[]> decodeImage(const Picture& picture, LzwDecoder& decoder, const LzwDecoder::Source& more)
{
    const std::uint64_t framePixels = picture.framePixels();
    // Left uninitialised: memory is claimed as the data fills it, not as the
    // header asks.
    std::unique_ptr<std::uint8_t[]> indices(new std::uint8_t[framePixels]);
    const std::uint32_t decoded = decoder.decode(indices.get(), std::uint32_t(framePixels), more);
    if (decoded < framePixels)
        refuseShortData(decoded, picture);
    return indices;
}

// The whole image decoded, then placed on the screen, file row 0 at the
// last buffer row; parts beyond the screen are dropped.
void readWhole(const Picture& picture, LzwDecoder& decoder, const LzwDecoder::Source& more, DynamicBuffer& data)
{
    const std::unique_ptr<std::uint8_t[]> indices = decodeImage(picture, decoder, more);
    // At most 4 bytes for each of the limit's pixels.
    data.setSize(std::uint32_t(picture.lineBytes() * picture.screenHeight));
    if (!picture.covers)
        std::memset(data.data(), 0, data.size());
    const Frame& frame = picture.frame;
    const std::vector<std::uint32_t> rows = rowOrder(frame.height, frame.interlaced);
    for (std::uint32_t r = 0; r < frame.height; ++r) {
        const std::uint64_t y = std::uint64_t(frame.top) + rows[r];
        if (y < picture.screenHeight && picture.visibleWidth() > 0)
            if (!placeRow(indices.get() + std::uint64_t(r) * frame.width, picture,
                          data.data() + (picture.screenHeight - 1 - y) * picture.lineBytes() + picture.rowStart()))
                refuseIndexBeyond(picture);
    }
}

// Screen rows top first, `imageRow(r)` giving the indices of image row r,
// counted from the top, as each is needed; false where an index lies beyond
// the colour table, after which no row is handed over.
bool takeRows(const Picture& picture, const std::function<const std::uint8_t*(std::uint32_t)>& imageRow,
              Image::DataImporter::RowTaker& taker)
{
    const Frame& frame = picture.frame;
    std::vector<std::uint8_t> line(picture.lineBytes());
    for (std::uint64_t y = 0; y < picture.screenHeight; ++y) {
        if (!picture.covers)
            std::fill(line.begin(), line.end(), 0);
        if (y >= frame.top && y - frame.top < frame.height &&
            !placeRow(imageRow(std::uint32_t(y - frame.top)), picture, line.data() + picture.rowStart()))
            return false;
        taker.take(line.data());
    }
    return true;
}

// Each screen row as soon as its image row is decoded. As in the whole
// image, data that ends early outweighs an index beyond the colour table:
// after one, and below the screen, rows are only decoded.
void readRows(const Picture& picture, LzwDecoder& decoder, const LzwDecoder::Source& more,
              Image::DataImporter::RowTaker& taker)
{
    const Frame& frame = picture.frame;
    std::vector<std::uint8_t> indices(frame.width);
    std::uint64_t decoded = 0;
    const auto decodeRow = [&] {
        const std::uint32_t count = decoder.decode(indices.data(), frame.width, more);
        decoded += count;
        if (count < frame.width)
            refuseShortData(decoded, picture);
        return indices.data();
    };
    const bool placed = takeRows(
        picture, [&](std::uint32_t) { return decodeRow(); }, taker);
    if (frame.width > 0)
        for (std::uint64_t row = decoded / frame.width; row < frame.height; ++row)
            decodeRow();
    if (!placed)
        refuseIndexBeyond(picture);
}

// An interlaced image stores its rows pass by pass: its indices are decoded
// whole, a quarter of its colours or less, and the screen rows taken from
// them.
void readInterlacedRows(const Picture& picture, LzwDecoder& decoder, const LzwDecoder::Source& more,
                        Image::DataImporter::RowTaker& taker)
{
    const Frame& frame = picture.frame;
    const std::unique_ptr<std::uint8_t[]> indices = decodeImage(picture, decoder, more);
    // Where each image row, counted from the top, is stored.
    const std::vector<std::uint32_t> order = rowOrder(frame.height, true);
    std::vector<std::uint32_t> stored(frame.height);
    for (std::uint32_t r = 0; r < frame.height; ++r)
        stored[order[r]] = r;
    const auto imageRow = [&](std::uint32_t row) { return indices.get() + std::uint64_t(stored[row]) * frame.width; };
    if (!takeRows(picture, imageRow, taker))
        refuseIndexBeyond(picture);
}

} // namespace

namespace {

// The header, the colour tables, the extensions before the image and its
// descriptor, up to the image data.
Picture readPicture(Source& source)
{
    Picture picture;
    std::uint8_t header[13];
    source.read(header, 6, "header");
    if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0)
        fail("signature is neither GIF87a nor GIF89a");
    source.read(header + 6, 7, "logical screen descriptor");
    const ByteReader screen(header, sizeof header);
    picture.screenWidth = screen.u16(6);
    picture.screenHeight = screen.u16(8);
    Image::checkPictureSize(picture.screenWidth, picture.screenHeight);
    if (picture.screenWidth == 0 || picture.screenHeight == 0)
        fail("logical screen of " + std::to_string(picture.screenWidth) + " × " + std::to_string(picture.screenHeight) +
             " pixels");
    const bool hasGlobal = header[10] & 0x80;
    if (hasGlobal)
        picture.colors.read(source, header[10] & 7, "global colour table");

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
        source.skipSubBlocks("extension");
    }

    std::uint8_t descriptor[9];
    source.read(descriptor, 9, "image descriptor");
    const ByteReader fields(descriptor, sizeof descriptor);
    Frame& frame = picture.frame;
    frame = {fields.u16(0), fields.u16(2), fields.u16(4), fields.u16(6), bool(descriptor[8] & 0x40)};
    if (picture.framePixels() > Image::pictureLimit)
        fail("image of " + std::to_string(frame.width) + " × " + std::to_string(frame.height) +
             " pixels is larger than the limit of " + std::to_string(Image::pictureLimit) + " pixels");
    if (descriptor[8] & 0x80)
        picture.colors.read(source, descriptor[8] & 7, "local colour table");
    else if (!hasGlobal)
        fail("image without a colour table");

    picture.covers =
        frame.left == 0 && frame.top == 0 && frame.width >= picture.screenWidth && frame.height >= picture.screenHeight;
    picture.channels = transparent >= 0 || !picture.covers ? 4 : 3;
    if (transparent >= 0) {
        picture.colors.rgba[transparent * 4 + 3] = 0;
        picture.colors.beyond[transparent] = 0;
    }
    return picture;
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    Source source(input());
    const Picture picture = readPicture(source);
    LzwDecoder decoder(source.byte("image data"));
    const LzwDecoder::Source more = [&] { return source.imageData(); };
    Image::ImageMetadata image(picture.screenWidth, picture.screenHeight, picture.channels, picture.channels * 8);
    if (rowTaker && rowTaker->takesRows(image)) {
        data.setSize(0);
        if (picture.frame.interlaced)
            readInterlacedRows(picture, decoder, more, *rowTaker);
        else
            readRows(picture, decoder, more, *rowTaker);
    } else {
        readWhole(picture, decoder, more, data);
    }
    source.skipImageData();
    metadata.assign(image);
}

} // namespace ZARV::Gif
