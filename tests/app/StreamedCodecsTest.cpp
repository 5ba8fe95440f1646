// BMP and GIF pictures resampled from their rows as they are decoded against
// the whole picture resampled after decoding: the same bytes, whatever order
// the file keeps its rows in.
#include "app/picture/ResampledPicture.h"
#include "app/picture/RgbPicture.h"
#include "app/picture/StreamedPicture.h"
#include "framework/bmp/Importer.h"
#include "framework/gif/Importer.h"
#include "framework/stream/BufferStream.h"
#include "tests/bmp/BmpTestSupport.h"
#include "tests/gif/GifOracle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using ZARV::Signal;
using ZARV::Tuple;

namespace {

using NewImporter = std::function<std::unique_ptr<ZARV::Image::DataImporter>()>;

struct Decoded {
    Quilto::ImageRequest request;
    bool streamed = false;
    Signal<3, unsigned char> resampled;
};

Decoded decoded(const NewImporter& newImporter, const std::string& file, unsigned board, bool offerRows)
{
    Decoded result;
    const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(board, board), std::nullopt);
    Quilto::StreamedPicture streamed(shrink);
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    const auto importer = newImporter();
    if (offerRows)
        importer->offerRows(&streamed);
    importer->attach(stream);
    importer->read(result.request.data, result.request.metadata);
    result.streamed = streamed.taken();
    if (result.streamed)
        result.resampled = streamed.resampled();
    return result;
}

// Decoded whole and resampled, then streamed, onto boards of a few sizes.
void expectStreamedEqualsWhole(const NewImporter& newImporter, const std::string& file, const std::string& name)
{
    for (const unsigned board : {3u, 5u, 29u}) {
        SCOPED_TRACE(name + " onto " + std::to_string(board));
        Decoded whole = decoded(newImporter, file, board, false);
        const Signal<3, unsigned char> full = Quilto::rgbPicture(whole.request);
        const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(board, board), std::nullopt);
        const auto target = shrink.target(Tuple<2, unsigned>(full.dimensions()[1], full.dimensions()[2]));
        const Decoded streamed = decoded(newImporter, file, board, true);
        ASSERT_EQ(streamed.streamed, target.has_value());
        if (!target)
            continue;
        Signal<3, unsigned char> copy;
        copy.assign(full);
        const Signal<3, unsigned char> expected = Quilto::resampledPicture(std::move(copy), *target);
        EXPECT_EQ(streamed.request.data.size(), 0u) << "no picture is held";
        ASSERT_EQ(streamed.resampled.dimensions(), expected.dimensions());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), streamed.resampled.begin()));
    }
}

std::unique_ptr<ZARV::Image::DataImporter> newBmp() { return std::make_unique<ZARV::Bmp::Importer>(); }

std::unique_ptr<ZARV::Image::DataImporter> newGif() { return std::make_unique<ZARV::Gif::Importer>(); }

// RLE data of every kind of code: runs, literals, moves within a row and
// across rows, ends of line, and an end of bitmap below the top rows.
std::string rleData(bool nibbles, std::uint32_t width, std::uint32_t height)
{
    std::string data;
    for (std::uint32_t y = 0; y + 3 < height; ++y) {
        if (y % 7 == 3) {
            // A move two rows up and a few columns right.
            data += std::string("\0\2\3\2", 4);
            y += 2;
        }
        for (std::uint32_t x = 0; x + 6 < width; x += 6) {
            data += {char(3), char(nibbles ? 0x12 + y % 3 : (x + y) % 5)};
            // Three pixels and, for RLE8, the byte that pads the run to a word.
            const char literal[4] = {char(nibbles ? 0x34 : 1), char(nibbles ? 0x50 : 3), char(nibbles ? 0 : 4), 0};
            data += {'\0', char(3)};
            data.append(literal, nibbles ? 2 : 4);
        }
        data += std::string("\0\0", 2);
    }
    return data + std::string("\0\1", 2);
}

} // namespace

TEST(StreamedCodecsTest, BmpRowsOfEveryKindMatchTheWholePicture)
{
    for (const auto& entry : std::filesystem::directory_iterator(BmpTest::fixturePath(""))) {
        if (entry.path().extension() == ".bmp")
            expectStreamedEqualsWhole(newBmp, BmpTest::readFixture(entry.path().filename()), entry.path().filename());
    }
    BmpTest::BmpFile topDown;
    topDown.width = 37;
    topDown.height = -23;
    for (std::uint32_t i = 0; i < 23 * (37 * 3 + 1); ++i)
        topDown.pixels.push_back(char(i * 37 % 251));
    expectStreamedEqualsWhole(newBmp, topDown.bytes(), "top-down 24-bit");

    std::vector<std::array<std::uint8_t, 3>> palette;
    for (std::uint8_t i = 0; i < 16; ++i)
        palette.push_back({std::uint8_t(i * 16), std::uint8_t(255 - i * 9), std::uint8_t(i * i)});
    for (const bool nibbles : {false, true}) {
        BmpTest::BmpFile rle;
        rle.width = 41;
        rle.height = 33;
        rle.depth = nibbles ? 4 : 8;
        rle.compression = nibbles ? 2 : 1;
        rle.palette = palette;
        rle.colorsUsed = 16;
        rle.pixels = rleData(nibbles, 41, 33);
        expectStreamedEqualsWhole(newBmp, rle.bytes(), nibbles ? "RLE4" : "RLE8");
    }
}

// Images that fill the screen, lie inside it, reach past its edges or have a
// transparent index, stored in order or interlaced.
TEST(StreamedCodecsTest, GifRowsMatchTheWholePicture)
{
    const struct {
        const char* name;
        unsigned left, top, width, height;
        int transparent;
        bool interlaced;
    } cases[] = {
        {"filling the screen", 0, 0, 41, 29, -1, false},
        {"with a transparent index", 0, 0, 41, 29, 3, false},
        {"inside the screen", 5, 3, 30, 20, -1, false},
        {"past the screen's edges", 20, 15, 30, 25, -1, false},
        {"interlaced", 0, 0, 41, 29, -1, true},
        {"interlaced past the screen's edges", 20, 15, 30, 25, 3, true},
    };
    for (const auto& c : cases) {
        GifTest::Animation animation = GifTest::still(41, 29, 16);
        GifTest::Frame& frame = animation.frames[0];
        frame = GifTest::frameOf(c.width, c.height, 16, 7);
        frame.left = c.left;
        frame.top = c.top;
        frame.transparent = c.transparent;
        frame.interlaced = c.interlaced;
        const GifTest::Bytes file = GifTest::encode(animation);
        ASSERT_FALSE(file.empty()) << c.name;
        expectStreamedEqualsWhole(newGif, std::string(file.begin(), file.end()), c.name);
    }
    // An image without columns: its rows have no indices.
    GifTest::Bytes empty = GifTest::encode(GifTest::still(41, 29, 16));
    const std::size_t descriptor = 13 + 3 * 16;
    ASSERT_EQ(empty.at(descriptor), 0x2C);
    empty[descriptor + 5] = empty[descriptor + 6] = 0;
    expectStreamedEqualsWhole(newGif, std::string(empty.begin(), empty.end()), "an image of no columns");
}

// A damaged file is refused in rows with the message of the whole image,
// whose data is decoded before any index is looked up.
TEST(StreamedCodecsTest, GifRowsAreRefusedAsTheWholeImageIs)
{
    using GifTest::Bytes;
    Bytes beyondEarly(12 * 9, 1), beyondLate(12 * 9, 1);
    beyondEarly[2 * 12 + 5] = 3;
    beyondLate[8 * 12 + 11] = 3;
    const struct {
        const char* name;
        Bytes indices;
        const char* detail;
    } cases[] = {
        {"an index beyond the table", beyondEarly, "colour index beyond the colour table of 2 entries"},
        {"one in the last pixel", beyondLate, "colour index beyond the colour table of 2 entries"},
        {"data ending early", Bytes(12 * 9 - 5, 1), "image data ends after 103 of 108 pixels"},
        {"both", Bytes(beyondEarly.begin(), beyondEarly.end() - 5), "image data ends after 103 of 108 pixels"},
    };
    const auto refusal = [](const std::string& file, bool offerRows) {
        try {
            decoded(newGif, file, 3, offerRows);
        } catch (const ZARV::Migration::FormatException& failure) {
            return failure.detail;
        }
        return std::string("decoded");
    };
    for (const auto& c : cases) {
        const Bytes gif = GifTest::withImageData(12, 9, GifTest::colorRamp(2),
                                                 GifTest::lzwData(c.indices, {2, 0, true, false, true}));
        const std::string file(gif.begin(), gif.end());
        EXPECT_EQ(refusal(file, false), c.detail) << c.name;
        EXPECT_EQ(refusal(file, true), c.detail) << c.name << ", in rows";
    }
}
