// The RIFF container around the bitstreams: extended headers, animations
// (their first frame on the canvas), EXIF orientation, and damaged files,
// each refused with a message that names the fault.
#include "tests/webp/WebPTestSupport.h"

#include <gtest/gtest.h>

using namespace WebPTest;

namespace {

std::uint32_t le32(const std::string& s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

} // namespace

TEST(WebPContainerTest, AnimationsGiveTheirFirstFrameOnTheCanvas)
{
    const std::string first = encodeLossless(gradient(8, 6, false));
    const std::string second = encodeLossless(fewColors(20, 14, 5));
    const struct {
        const char* name;
        int width, height;
        std::vector<std::string> frames;
        std::vector<std::pair<int, int>> offsets;
    } cases[] = {
        {"offset frame", 20, 14, {first, second}, {{4, 2}, {0, 0}}},
        {"frame alone, up to the far corner", 12, 8, {first}, {{4, 2}}},
        {"whole canvas", 8, 6, {first}, {{0, 0}}},
    };
    for (const auto& c : cases) {
        const std::string file = animation(c.width, c.height, c.frames, c.offsets);
        const Picture expected = firstFrameWithLibwebp(file);
        ASSERT_FALSE(expected.rgba.empty()) << c.name;
        const Decoded ours = decodeWithImporter(file);
        EXPECT_EQ(ours.channels, 4u) << c.name;
        EXPECT_EQ(largestDifference(ours.picture, expected), 0) << c.name;
    }
    // Outside the frame the canvas is transparent black.
    const Decoded ours = decodeWithImporter(animation(20, 14, {first, second}, {{4, 2}, {0, 0}}));
    EXPECT_EQ(ours.picture.pixel(3, 2), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(ours.picture.pixel(12, 7), std::vector<std::uint8_t>(4, 0));
}

TEST(WebPContainerTest, ExifOrientationIsPassedOn)
{
    const std::string picture = encodeLossless(gradient(5, 3, false));
    // One directory entry: Orientation (0x0112), SHORT, count 1, the value.
    auto tiff = [](bool bigEndian, int value) {
        return bigEndian ? std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + char(value) +
                               std::string("\0\0\0\0\0\0", 6)
                         : std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18) + char(value) +
                               std::string("\0\0\0\0\0\0\0", 7);
    };
    const struct {
        std::string exif;
        std::string orientation;
    } cases[] = {
        {tiff(false, 6), "6"}, {tiff(true, 8), "8"}, {std::string("Exif\0\0", 6) + tiff(false, 3), "3"},
        {tiff(false, 9), ""},  {"II*", ""},
    };
    const Picture expected = decodeWithLibwebp(picture);
    for (const auto& c : cases) {
        const Decoded ours = decodeWithImporter(withExif(picture, c.exif));
        EXPECT_EQ(ours.metadata.has("orientation") ? ours.metadata.get("orientation") : "", c.orientation);
        // The extended header around the same bitstream changes no pixel.
        EXPECT_EQ(largestDifference(ours.picture, expected), 0);
        EXPECT_EQ(ours.channels, 4u);
    }
}

// A backward reference that ends on the last pixel, in a picture of one
// block of meta codes: nothing is looked up past the block image.
TEST(WebPContainerTest, CopyEndingOnTheLastPixelOfTheLastBlock)
{
    BitWriter w;
    w.put(0, 1).put(0, 1).put(1, 1).put(0, 3); // no transform or cache; meta codes in 4 x 4 blocks
    w.put(0, 1);                               // the block image: no cache, group 0 everywhere
    for (int code = 0; code < 5; ++code)
        oneSymbol(w, 0);
    // Green: the literal 0 and length code 7 (256 + 7), one bit each, by
    // code lengths: 1, 18 (138 zeros), 18 (124 zeros), 1.
    w.put(0, 1).put(0, 4).put(0, 3).put(1, 3).put(0, 3).put(1, 3);
    w.put(1, 1).put(0, 3).put(2, 2);
    w.put(0, 1).put(1, 1).put(127, 7).put(1, 1).put(113, 7).put(0, 1);
    for (int code = 0; code < 3; ++code)
        oneSymbol(w, 0);
    w.put(1, 1).put(0, 1).put(0, 1).put(1, 1); // distance code 1: the pixel to the left
    // A black pixel, then 15 copies of the one before (length 12 + 2 + 1).
    w.put(0, 1).put(1, 1).put(2, 2);
    const std::string file = riff(losslessChunk(4, 4, w));
    const Picture expected = decodeWithLibwebp(file);
    ASSERT_EQ(refusal(file), "");
    ASSERT_EQ(expected.rgba, std::vector<std::uint8_t>(64, 0));
    // Without the header's alpha bit we deliver the colour only.
    const Decoded ours = decodeWithImporter(file);
    EXPECT_EQ(ours.channels, 3u);
    EXPECT_EQ(ours.picture.pixel(3, 3), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(ours.picture.pixel(0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(WebPContainerTest, DamagedFilesAreRefusedNamingTheFault)
{
    const std::string good = encodeLossless(gradient(9, 7, true));
    ASSERT_EQ(good.substr(12, 4), "VP8L");
    const std::string payload = good.substr(20, le32(good, 16));
    const std::string limit = "Picture of 20000 \u00D7 20000 pixels is larger than the limit of 268435456 pixels.";

    auto extended = [](int width, int height, std::uint8_t flags, const std::string& rest) {
        std::string header(10, '\0');
        header[0] = char(flags);
        setLe(header, 4, width - 1, 3);
        setLe(header, 7, height - 1, 3);
        return riff(chunk("VP8X", header) + rest);
    };
    std::string cutShort = good.substr(0, good.size() - 3);
    const std::string lossy = encodeLossy(gradient(40, 40, true));
    ASSERT_EQ(lossy.substr(12, 4), "VP8 ");
    const std::string lossyPayload = lossy.substr(20, le32(lossy, 16));
    std::string lyingChunk = good;
    setLe(lyingChunk, 16, std::uint32_t(payload.size() + 100), 4);
    std::string signature = good;
    signature[20] = 0x2E;
    std::string version = good;
    version[24] = char(version[24] | 0x20);
    std::string frameOutside = animation(20, 14, {encodeLossless(gradient(8, 6, false))}, {{4, 2}});
    const std::size_t anmf = frameOutside.find("ANMF");
    ASSERT_NE(anmf, std::string::npos);
    setLe(frameOutside, anmf + 8, 7, 3); // x offset 14: the frame ends at 22

    BitWriter twice;
    twice.put(1, 1).put(2, 2).put(1, 1).put(2, 2);
    BitWriter cache;
    cache.put(0, 1).put(1, 1).put(12, 4);
    // Green's only symbol is the first length code (256), by code lengths
    // themselves coded: 18 (138 zeros), 18 (118 zeros), length 1.
    BitWriter before;
    before.put(0, 1).put(0, 1).put(0, 1);
    before.put(0, 1).put(0, 4).put(0, 3).put(1, 3).put(0, 3).put(1, 3);
    before.put(1, 1).put(0, 3).put(1, 2);
    before.put(1, 1).put(127, 7).put(1, 1).put(107, 7).put(0, 1);
    for (int code = 0; code < 4; ++code)
        oneSymbol(before, 0);
    // Cut right after the header: the first transform bit is missing.
    BitWriter empty;

    const struct {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"file shorter than its RIFF size", cutShort, "webp : file ends before the RIFF size"},
        {"not WEBP", std::string("RIFF\x04\0\0\0WAVE", 12), "webp : not a RIFF file of type WEBP"},
        {"no chunk", riff(""), "webp : RIFF size too small for a chunk"},
        {"unknown first chunk", riff(chunk("ICCP", "abcd")), "webp : first chunk ICCP is none of VP8, VP8L and VP8X"},
        {"chunk beyond the file", lyingChunk, "webp : chunk VP8L larger than the file"},
        {"lossless signature", signature, "webp : lossless signature missing"},
        {"lossless version", version, "webp : lossless version other than 0"},
        {"lossless data cut", riff(chunk("VP8L", payload.substr(0, payload.size() / 2))),
         "webp : lossless data ends early"},
        {"lossy data cut", riff(chunk("VP8 ", lossyPayload.substr(0, lossyPayload.size() * 3 / 4))),
         "webp : lossy data ends early"},
        {"empty image stream", riff(losslessChunk(3, 3, empty)), "webp : lossless data ends early"},
        {"transform twice", riff(losslessChunk(3, 3, twice)), "webp : transform used twice"},
        {"colour cache of 12 bits", riff(losslessChunk(3, 3, cache)), "webp : colour cache size out of range"},
        {"reference before the start", riff(losslessChunk(3, 3, before)),
         "webp : backward reference before the first pixel"},
        {"canvas beyond the limit", extended(20000, 20000, 0, chunk("VP8L", payload)), limit},
        {"canvas unlike the bitstream", extended(9, 8, 0, chunk("VP8L", payload)),
         "webp : bitstream of 9 x 7 pixels in a frame of 9 x 8"},
        {"extended without picture", extended(9, 7, 0, chunk("EXIF", "II")), "webp : no VP8 or VP8L chunk"},
        {"animation without frames", extended(9, 7, 2, chunk("ANIM", std::string(6, '\0'))),
         "webp : animation without frames"},
        {"frame beyond the canvas", frameOutside, "webp : animation frame beyond the canvas"},
        {"extended header cut short", riff(chunk("VP8X", "abcd")), "webp : extended header cut short"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.file), c.message) << c.name;
        // libwebp refuses every one of them too.
        EXPECT_TRUE(decodeWithLibwebp(c.file).rgba.empty()) << c.name;
    }
    // The largest canvas within the limit is not refused for its size.
    EXPECT_EQ(refusal(extended(16384, 16384, 0, chunk("VP8L", payload))),
              "webp : bitstream of 9 x 7 pixels in a frame of 16384 x 16384");
}

// A stream that cannot seek is read whole first, into the same pictures
// as the file read in place; cut short, it is refused either way.
TEST(WebPContainerTest, StreamsThatCannotSeekGiveTheSamePictures)
{
    const std::string lossless = encodeLossless(gradient(70, 40, false));
    const std::string files[] = {lossless, encodeLossy(gradient(70, 40, false), 80),
                                 animation(80, 50, {lossless}, {{4, 2}})};
    for (const std::string& file : files) {
        const Decoded seeking = decodeWithImporter(file);
        const Decoded forward = decodeWithImporter(file, false);
        EXPECT_EQ(forward.channels, seeking.channels);
        EXPECT_EQ(forward.picture.rgba, seeking.picture.rgba);
        const std::string cut = file.substr(0, file.size() - 9);
        EXPECT_NE(refusal(cut), "");
        EXPECT_NE(refusal(cut, false), "");
    }
}
