// The GIF reader held against giflib's decoder on pictures giflib's encoder
// wrote, and on image data whose LZW codes are chosen by hand.
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"
#include "tests/gif/GifOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GifTest;

namespace {

// What the importer gives, with the sample type every GIF has.
Screen readOurs(const Bytes& file)
{
    // A refused file leaves by exception before these checks. The format is RGBA even for a
    // picture whose Screen has 3 channels.
    ZARV::Image::ImageMetadata metadata;
    Screen screen = readWithImporter(file.data(), file.size(), metadata);
    EXPECT_EQ(ZARV::Image::toText(metadata.type), "8-bit unsigned little endian");
    EXPECT_EQ(metadata.format, ZARV::Image::ImageMetadata::Format::RGBA);
    return screen;
}

// The FormatException detail of a refused file, or what else happened.
std::string refusal(const Bytes& file)
{
    // The fallback texts match no expected detail, so a file that is accepted or fails otherwise
    // shows up in the comparison with its reason.
    try {
        readOurs(file);
    } catch (const ZARV::Migration::FormatException& e) {
        return e.detail;
    } catch (const ZARV::Exception& e) {
        return "another exception: " + e.message();
    }
    return "accepted";
}

// One picture and the channel count it must give. Four are due when a transparent index is
// declared for the first frame or that frame leaves part of the screen bare; otherwise three.
struct Case {
    std::string name;
    Animation animation;
    unsigned channels;
};

std::vector<Case> giflibCases()
{
    std::vector<Case> cases;
    const unsigned sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 5}, {17, 13}, {255, 3}, {1, 77}, {301, 203}};
    for (const auto& size : sizes)
        for (const unsigned colors : {2u, 5u, 16u, 256u})
            cases.push_back(
                {std::to_string(size[0]) + "x" + std::to_string(size[1]) + " " + std::to_string(colors) + " colours",
                 still(size[0], size[1], colors), 3});
    // Interlacing stores rows 0, 8, 16…, then 4, 12…, then 2, 6…, then the odd ones. Height 1 has
    // only the first pass, height 5 is the least that uses all four (0, 4, 2, 1, 3), and height 9
    // the least with two rows in the first.
    for (unsigned height : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 16u, 33u}) {
        Animation animation = still(7, height, 16);
        animation.frames[0].interlaced = true;
        cases.push_back({"interlaced height " + std::to_string(height), animation, 3});
    }
    {
        Animation animation = still(9, 6, 4);
        animation.gif89 = false;
        cases.push_back({"GIF87a", animation, 3});
    }
    {
        Animation animation = still(11, 7, 4);
        // The indices are drawn for 64 colours while the global table has 4, so looking them up in
        // the wrong table cannot go unnoticed.
        animation.frames[0].localColors = colorRamp(64, 90);
        animation.frames[0].indices = drawIndices(11, 7, 64);
        cases.push_back({"local table beside a global one", animation, 3});
        // Each case holds its own copy of the animation, so changing it here leaves the case
        // already added as it was.
        animation.globalColors.clear();
        cases.push_back({"local table alone", animation, 3});
    }
    {
        Animation animation = still(12, 9, 8);
        animation.frames[0].transparent = 3;
        animation.comment = "made for the test";
        cases.push_back({"transparent index and a comment", animation, 4});
        // The table has 8 entries, so no pixel can be transparent, yet 4 channels are still
        // expected: the declaration decides, not its use.
        animation.frames[0].transparent = 200;
        cases.push_back({"transparent index beyond the table", animation, 4});
        animation.frames[0].interlaced = true;
        // Index 0 is a real transparent index and must not be taken for none.
        animation.frames[0].transparent = 0;
        cases.push_back({"interlaced and transparent", animation, 4});
    }
    {
        // The first frame covers part of the screen; the second, all of it, is not shown.
        Animation animation;
        animation.width = 20;
        animation.height = 15;
        animation.globalColors = colorRamp(16);
        Frame first = frameOf(7, 5, 16);
        // Columns 3 to 9 and rows 9 to 13 of the 20 × 15 screen. No index is transparent in this
        // frame; the bare screen around it calls for the fourth channel.
        first.left = 3;
        first.top = 9;
        first.localColors = colorRamp(32, 7);
        Frame second = frameOf(20, 15, 16, 2);
        second.transparent = 1;
        animation.frames = {first, second};
        cases.push_back({"animation, first frame inside the screen", animation, 4});
        // From column 16 and row 12, only 4 of the 7 columns and 3 of the 5 rows fall on the
        // screen; the rest must be dropped.
        animation.frames[0].left = 16;
        animation.frames[0].top = 12;
        cases.push_back({"first frame reaching past the screen", animation, 4});
        animation.frames[0].left = 0;
        animation.frames[0].top = 0;
        // Covers the whole screen with no transparent index, hence 3 channels. The new size needs
        // new indices, 400 instead of 35.
        animation.frames[0].width = 25;
        animation.frames[0].height = 16;
        animation.frames[0].indices = drawIndices(25, 16, 32);
        cases.push_back({"first frame larger than the screen", animation, 3});
    }
    return cases;
}

} // namespace

TEST(GifImporter, GivesGiflibsPixels)
{
    for (const Case& c : giflibCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = encode(c.animation);
        ASSERT_FALSE(file.empty());
        const std::optional<Screen> theirs = decode(file);
        // Has to precede the uses of theirs, which is empty when giflib fails. A failure here ends
        // the whole test, not just this case.
        ASSERT_TRUE(theirs);
        const Screen ours = readOurs(file);
        // The size is that of the screen, also where the first frame is smaller or larger.
        EXPECT_EQ(ours.width, c.animation.width);
        EXPECT_EQ(ours.height, c.animation.height);
        EXPECT_EQ(ours.channels, c.channels);
        EXPECT_EQ(ours.channels, theirs->channels);
        EXPECT_EQ(ours.pixels, theirs->pixels);
    }
}

// The oracle's own composition, checked once against the drawn indices.
TEST(GifImporter, PlacesTheFirstFrameOnTheScreen)
{
    Animation animation;
    animation.width = 4;
    animation.height = 3;
    animation.globalColors = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    Frame frame;
    frame.left = 1;
    frame.top = 1;
    frame.width = 2;
    frame.height = 2;
    frame.indices = {0, 1, 2, 3};
    frame.transparent = 2;
    animation.frames = {frame};
    const Screen ours = readOurs(encode(animation));
    // Top row first. The pixel with index 2 keeps its colour 70, 80, 90 under alpha 0, while the
    // screen outside the frame is zero in all four channels.
    const Bytes expected = {
        0, 0, 0, 0, 0,  0,  0,  0,   0,  0,  0,  0,   0, 0, 0, 0, //
        0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 0, //
        0, 0, 0, 0, 70, 80, 90, 0,   1,  2,  3,  255, 0, 0, 0, 0,
    };
    EXPECT_EQ(ours.channels, 4u);
    EXPECT_EQ(ours.pixels, expected);
}

// Streams giflib's encoder never writes: clear codes anywhere, a full table
// that goes on without one, no clear code first, no end code.
TEST(GifImporter, DecodesLzwAsTheFormatDefinesIt)
{
    struct LzwCase {
        std::string name;
        unsigned width, height, colors;
        LzwOptions options;
        int fill = -1; // every index this one, where not negative
    };
    // The options are, in order: minimum code size, number of codes between clears (0 for none), a
    // clear code first, a clear when the table is full, an end code last. With minimum size 8 the
    // strings run from 258 to 4095, so the table is full after 3839 codes, and a clear after 5000
    // comes well past that.
    const std::vector<LzwCase> cases = {
        {"full table goes on", 160, 120, 256, {8, 0, true, false, true}},
        {"full table goes on, 2-bit codes", 300, 200, 4, {2, 0, true, false, true}},
        {"clear when full", 160, 120, 256, {8, 0, true, true, true}},
        {"clear after every code", 31, 9, 16, {4, 1, true, false, true}},
        {"clear after 7 codes", 31, 9, 16, {4, 7, true, false, true}},
        {"clear after 511 codes, at the width change", 64, 64, 256, {8, 511, true, false, true}},
        {"clear in a full table", 200, 150, 256, {8, 5000, true, false, true}},
        {"no clear code first", 23, 11, 8, {3, 0, false, false, true}},
        {"no end code", 23, 11, 8, {3, 0, true, false, false}},
        // Each string is the one before and its first byte again, of every length.
        {"one colour throughout", 97, 61, 2, {2, 0, true, false, true}, 1},
        {"wider minimum code size than colours", 13, 7, 4, {8, 0, true, false, true}},
    };
    for (const LzwCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes indices =
            c.fill < 0 ? drawIndices(c.width, c.height, c.colors, 5) : Bytes(c.width * c.height, std::uint8_t(c.fill));
        const std::vector<Rgb> colors = colorRamp(c.colors);
        const Bytes file = withImageData(c.width, c.height, colors, lzwData(indices, c.options));
        // Built from the indices without any decoder, so the importer is held to a known answer
        // and not merely to giflib's.
        Bytes expected;
        for (const std::uint8_t index : indices)
            expected.insert(expected.end(), colors[index].begin(), colors[index].end());
        const Screen ours = readOurs(file);
        EXPECT_EQ(ours.pixels, expected);
        // Giflib reading the same pixels confirms that the hand-made stream itself is sound.
        const std::optional<Screen> theirs = decode(file);
        ASSERT_TRUE(theirs);
        EXPECT_EQ(theirs->pixels, expected);
    }
}

TEST(GifImporter, RefusesDamagedFilesNamingTheFault)
{
    const Bytes good = encode(still(6, 4, 4));
    ASSERT_FALSE(good.empty());
    // Offsets in a file with a 4-entry global table: the image descriptor at
    // 25, the minimum code size at 35, the image data from 36.
    ASSERT_EQ(good[25], 0x2C);
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes file = good;
        file[at] = value;
        return file;
    };
    const auto badCode = [&] {
        LzwOptions options{2, 0, true, false, true};
        // With minimum size 2, clear is 4, end is 5 and the first new string is 6. Codes are
        // packed from the low bit up, so clear, 1 and the low two bits of 6 make the byte 0x8C.
        // Setting its top two bits gives 0xCC, and with the high bit in the next byte the third
        // code reads as 7.
        Bytes data = lzwData(Bytes(24, 1), options);
        // The third code of 3 bits, after clear and a literal, becomes 7 where
        // it was 6, the string the table makes next.
        data[2] = std::uint8_t(data[2] | 0xC0);
        return withImageData(6, 4, colorRamp(4), data);
    };
    // The transparent index makes the encoder put a graphic control extension where the image
    // descriptor stood, at 25.
    Animation keyed = still(6, 4, 4);
    keyed.frames[0].transparent = 1;
    Bytes longControl = encode(keyed);
    ASSERT_EQ(longControl[25], 0x21);
    ASSERT_EQ(longControl[26], 0xF9);
    // The extension's size byte, which the format fixes at 4.
    longControl[27] = 5;
    // Bit 7 of byte 10 announces the global table. Its 12 bytes must go as well, or they would be
    // read as blocks and give a different fault.
    Bytes noTable = good;
    noTable[10] &= 0x7F;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 25);
    // The cuts at 9, 20 and 38 bytes fall in the screen descriptor, the colour table and the image
    // data. Minimum code size 2 can express indices up to 3, which is how index 3 reaches a table
    // of 2 entries. Setting byte 6 to 0 clears the low byte of a width of 6, whose high byte is
    // already 0.
    const struct {
        std::string name;
        Bytes file;
        std::string detail;
    } cases[] = {
        {"version", changed(4, '8'), "signature is neither GIF87a nor GIF89a"},
        {"header cut", Bytes(good.begin(), good.begin() + 9), "file ends in the logical screen descriptor"},
        {"colour table cut", Bytes(good.begin(), good.begin() + 20), "file ends in the global colour table"},
        {"image data cut", Bytes(good.begin(), good.begin() + 38), "file ends in the image data"},
        {"unknown block", changed(25, 0x2D), "unknown block introducer 0x2D"},
        {"trailer first", changed(25, 0x3B), "no image before the trailer"},
        {"minimum code size", changed(35, 9), "LZW minimum code size 9"},
        {"no colour table", noTable, "image without a colour table"},
        {"code not yet in the table", badCode(), "LZW code 7 beyond the table of 6 codes"},
        {"indices beyond the table",
         withImageData(6, 4, colorRamp(2), lzwData(Bytes(24, 3), {2, 0, true, false, true})),
         "colour index beyond the colour table of 2 entries"},
        {"data ends early", withImageData(6, 4, colorRamp(4), lzwData(Bytes(23, 1), {2, 0, true, false, true})),
         "image data ends after 23 of 24 pixels"},
        {"empty screen", changed(6, 0), "logical screen of 0 × 4 pixels"},
        {"graphic control of 5 bytes", longControl, "graphic control extension of 5 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.detail) << c.name;
}

// Every cut of the file before its image data ends is refused as such.
TEST(GifImporter, RefusesEveryTruncation)
{
    // The comment, the transparent index and the local table add blocks of different kinds, so the
    // cuts fall inside each of them.
    Animation animation = still(13, 9, 16);
    animation.comment = "a comment";
    animation.frames[0].transparent = 2;
    animation.frames[0].localColors = colorRamp(8);
    const Bytes file = encode(animation);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(file.back(), 0x3B);
    // Stops at two bytes short of the full file. The cut that loses only the trailer is accepted,
    // and is checked after the loop.
    for (std::size_t length = 0; length + 1 < file.size(); ++length) {
        const std::string detail = refusal(Bytes(file.begin(), file.begin() + std::ptrdiff_t(length)));
        // rfind from position 0 can match only at the start, so this tests for a prefix. Either
        // wording may be right, depending on where the cut falls.
        const bool named = detail.rfind("file ends in the ", 0) == 0 || detail.rfind("image data ends after ", 0) == 0;
        EXPECT_TRUE(named) << length << ": " << detail;
    }
    // The trailer says nothing about the first image.
    EXPECT_EQ(readOurs(Bytes(file.begin(), file.end() - 1)).pixels, readOurs(file).pixels);
}

TEST(GifImporter, RefusesAScreenBeyondTheLimitFromTheHeader)
{
    // 16385 × 16384 pixels, and nothing after the header.
    const Bytes file = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x40, 0x00, 0x40, 0, 0, 0};
    try {
        readOurs(file);
        FAIL() << "accepted";
    } catch (const ZARV::Image::PictureSizeException& e) {
        EXPECT_EQ(e.message(), "Picture of 16385 × 16384 pixels is larger than the limit of 268435456 pixels.");
    }
    // An image larger than that, on a small screen.
    Bytes frame = encode(still(3, 3, 2));
    // The low three bits of byte 10 give the table size as 2 << n entries. For 2 colours n is 0,
    // so the descriptor is at 13 + 6 = 19.
    const std::size_t descriptor = 13 + 3 * (2u << (frame[10] & 7));
    ASSERT_EQ(frame[descriptor], 0x2C);
    // After the introducer and 4 bytes of position come width and height, 2 bytes each; filled
    // with 0xFF they are 65535 both. This refusal arrives as a FormatException, unlike the one for
    // the screen.
    std::fill(frame.begin() + std::ptrdiff_t(descriptor) + 5, frame.begin() + std::ptrdiff_t(descriptor) + 9, 0xFF);
    EXPECT_EQ(refusal(frame), "image of 65535 × 65535 pixels is larger than the limit of 268435456 pixels");
}
