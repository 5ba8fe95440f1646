// JPEG kinds beyond baseline YCbCr: extended sequential frames, Adobe RGB,
// and the refusal of four-component files.

#include "JPEGOracle.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace JPEGOracle;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Offset of the first segment with this marker code, walking the lengths.
std::size_t segmentAt(const Bytes& file, std::uint8_t code)
{
    // Skips the two-byte SOI, which carries no length. The returned offset is that of the 0xFF, so
    // the code sits at +1, the length at +2 and the payload at +4.
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        if (file[at + 1] == code)
            return at;
        // The big-endian length counts its own two bytes but not the two of the marker, so a
        // length of 17 moves on by 19.
        at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
    }
    throw std::runtime_error("marker not found");
}

// Samples wrap modulo 256, and the checkerboard step grows with the channel, leaving channel 0
// without one. At x = 5, y = 0 the channels get 35, 70 + 90 = 160 and 105 + 180 = 285, stored as
// 29.
Picture pattern(std::uint32_t width, std::uint32_t height, std::uint32_t channels)
{
    Picture picture{width, height, channels, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < channels; ++c)
                picture.samples.push_back(std::uint8_t((x * 7 + y * 3) * (c + 1) + (x / 5 + y / 4) % 2 * 90 * c));
    return picture;
}

// Only ZARV exceptions become text; the std::runtime_error importBytes throws on a size mismatch
// escapes and fails the test.
std::string importError(const Bytes& file)
{
    try {
        importBytes(file);
    } catch (const ZARV::Exception& e) {
        return e.message();
    }
    return "no exception";
}

TEST(JPEGKindsTest, ExtendedSequentialDecodesAsBaseline)
{
    const Encoding color420{false, 90, 2, 2, 0};
    const Encoding grayRestarts{false, 75, 1, 1, 2};
    for (const auto& [picture, encoding] :
         {std::pair{pattern(37, 21, 3), color420}, {pattern(20, 30, 1), grayRestarts}}) {
        const Bytes baseline = encode(picture, encoding);
        Bytes extended = baseline;
        // Baseline data is also valid extended sequential data, so changing the marker code alone
        // must leave every sample the same.
        extended[segmentAt(extended, 0xC0) + 1] = 0xC1;
        const Picture expected = importBytes(baseline);
        const Picture ours = importBytes(extended);
        EXPECT_EQ(ours.channels, picture.channels);
        EXPECT_EQ(ours.samples, expected.samples);
    }
}

TEST(JPEGKindsTest, TwelveBitExtendedSequentialIsRefused)
{
    Bytes file = encode(pattern(8, 8, 1), {});
    const std::size_t frame = segmentAt(file, 0xC0);
    file[frame + 1] = 0xC1;
    // Sample precision is the first payload byte of the frame header.
    file[frame + 4] = 12;
    EXPECT_EQ(importError(file), "No support for JPEG with other than 8-bit sample precision. ");
}

TEST(JPEGKindsTest, AdobeRGBIsDeliveredWithoutConversion)
{
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Picture source = pattern(29, 19, 3);
        const Bytes file = encode(source, {progressive, 95, 1, 1, 0}, {JCS_RGB, {}});
        const std::size_t adobe = segmentAt(file, 0xEE);
        // The transform byte follows "Adobe" (5 bytes), a version and two flag words (2 bytes
        // each), so it is at payload offset 11.
        ASSERT_EQ(file[adobe + 4 + 11], 0) << "libjpeg marks the file untransformed";
        const Picture reference = decode(file);
        const Picture ours = importBytes(file);
        ASSERT_EQ(ours.samples.size(), reference.samples.size());
        int maximum = 0;
        for (std::size_t i = 0; i < ours.samples.size(); ++i)
            maximum = std::max(maximum, std::abs(int(ours.samples[i]) - int(reference.samples[i])));
        // Only the inverse DCT's last bit may differ; a colour conversion
        // of RGB samples would be off by far more.
        EXPECT_LE(maximum, 1);
    }
}

TEST(JPEGKindsTest, FourComponentFilesAreRefused)
{
    const Picture cmyk = pattern(16, 8, 4);
    EXPECT_EQ(importError(encode(cmyk, {}, {JCS_CMYK, {}})), "No support for CMYK JPEG pictures. ");
    // libjpeg converts the same CMYK samples to YCCK here, so the importer has to tell the two
    // colour spaces apart.
    EXPECT_EQ(importError(encode(cmyk, {}, {JCS_YCCK, {}})), "No support for YCCK JPEG pictures. ");
}

} // namespace
