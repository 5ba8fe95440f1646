// Decodes lossy pictures written by libwebp and compares with libwebp's own
// decode of them.

#include "Vp8Oracle.h"

#include "framework/webp/Vp8Decoder.h"
#include "tests/support/PhotoLikePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Vp8Oracle;

namespace {

// Runs libwebp's encoder over a table of pictures and settings, then decodes each result twice and
// compares the two. libwebp decodes the whole RIFF file, while decodeVp8 gets just the VP8 payload
// cut out of that file, so the container code plays no part here. The parameterised test runs once
// per table row and tolerates a difference of at most 2 in a colour channel.
struct Case {
    const char* name;
    // A plain function pointer, so the picture is built when its test runs and not when the table
    // is initialised; the lambdas in the table must therefore capture nothing.
    Rgb (*picture)();
    Settings settings;
};

Rgb photo(std::size_t index)
{
    const QuiltoTest::PhotoLikePicture p = QuiltoTest::photoLikePictures()[index];
    return Rgb{p.width, p.height, p.rgb};
}

// Settings are positional, in the order of the fields of Settings, and {} takes all its defaults.
// The seventh value is a log2: eight_partitions passes 3 for 2^3 = 8, with method 2 because higher
// methods give one partition, and a height of 160 for 10 macroblock rows, enough to put data in
// all eight.
const Case CASES[] = {
    {"skin", [] { return photo(0); }, {}},
    {"dark", [] { return photo(1); }, {}},
    {"saturated", [] { return photo(2); }, {}},
    {"one_pixel", [] { return texture(1, 1, 20, 1); }, {}},
    {"one_column", [] { return texture(1, 37, 20, 2); }, {}},
    {"one_row", [] { return texture(41, 1, 20, 3); }, {}},
    {"odd_sizes", [] { return texture(33, 19, 10, 4); }, {}},
    {"even_sizes", [] { return texture(50, 34, 10, 5); }, {}},
    {"lowest_quality", [] { return texture(96, 80, 30, 6); }, {0, 4, 4, 100, 0, 1, 0, 50}},
    {"highest_quality", [] { return texture(96, 80, 60, 7); }, {100, 4, 4, 20, 0, 1, 0, 50}},
    {"fast_method", [] { return texture(70, 70, 15, 8); }, {60, 0, 4, 60, 0, 1, 0, 50}},
    {"slow_method", [] { return texture(70, 70, 15, 9); }, {60, 6, 4, 60, 0, 1, 0, 50}},
    {"one_segment", [] { return texture(80, 64, 15, 10); }, {70, 4, 1, 60, 0, 1, 0, 0}},
    {"two_segments", [] { return texture(80, 64, 15, 11); }, {70, 4, 2, 60, 0, 1, 0, 100}},
    {"no_filter", [] { return texture(64, 64, 15, 12); }, {50, 4, 4, 0, 0, 1, 0, 50}},
    {"simple_filter", [] { return texture(64, 64, 15, 13); }, {30, 4, 4, 80, 0, 0, 0, 50}},
    {"simple_filter_sharp", [] { return texture(64, 64, 15, 14); }, {30, 4, 4, 80, 6, 0, 0, 50}},
    {"normal_filter_sharp", [] { return texture(64, 64, 15, 15); }, {30, 4, 4, 80, 3, 1, 0, 50}},
    {"sharpest", [] { return texture(64, 64, 15, 16); }, {20, 4, 4, 100, 7, 1, 0, 50}},
    {"two_partitions", [] { return texture(64, 96, 15, 17); }, {60, 2, 4, 60, 0, 1, 1, 50}},
    {"four_partitions", [] { return texture(64, 60, 15, 18); }, {60, 1, 4, 60, 0, 1, 2, 50}},
    {"eight_partitions", [] { return texture(64, 160, 15, 18); }, {60, 2, 4, 60, 0, 1, 3, 50}},
    {"flat", [] { return texture(48, 48, 0, 19); }, {}},
    {"noise", [] { return texture(64, 48, 127, 20); }, {90, 4, 4, 40, 2, 1, 0, 50}},
    {"larger", [] { return texture(333, 251, 12, 21); }, {75, 2, 4, 50, 0, 1, 2, 80}},
};

class Vp8DecoderTest : public testing::TestWithParam<Case> {};

TEST_P(Vp8DecoderTest, MatchesLibwebp)
{
#ifndef QUILTO_HAVE_LIBWEBP
    // encode and decode are declared only under the same macro, so the body has to be compiled out
    // as well as skipped.
    GTEST_SKIP() << "libwebp is not installed";
#else
    const Case& c = GetParam();
    const Rgb source = c.picture();
    const std::vector<std::uint8_t> file = encode(source, c.settings);
    ASSERT_FALSE(file.empty());
    const std::vector<std::uint8_t> payload = vp8Payload(file);
    ASSERT_FALSE(payload.empty());
    const Rgb reference = decode(file);
    // A failed decode returns a width of 0, which stops the test here.
    ASSERT_EQ(reference.width, source.width);

    const ZARV::Webp::Vp8Picture ours = ZARV::Webp::decodeVp8(payload.data(), payload.size());
    ASSERT_EQ(ours.width, source.width);
    ASSERT_EQ(ours.height, source.height);
    // The loop indexes both buffers by our size, so they must match first.
    ASSERT_EQ(ours.rgb.size(), reference.pixels.size());
    int maximum = 0;
    double sum = 0;
    // The size serves as "none found yet", since no valid index equals it.
    std::size_t first = ours.rgb.size();
    for (std::size_t i = 0; i < ours.rgb.size(); ++i) {
        const int d = std::abs(int(ours.rgb[i]) - int(reference.pixels[i]));
        if (d > 2 && first == ours.rgb.size())
            first = i;
        maximum = std::max(maximum, d);
        sum += d;
    }
    const double mean = sum / double(ours.rgb.size());
    RecordProperty("maximum", maximum);
    RecordProperty("mean", std::to_string(mean));
    std::cout << c.name << ": largest difference " << maximum << ", mean " << mean << "\n";
    // Three bytes make a pixel: with width 33, byte 400 lies in pixel 133, reported as column 1,
    // row 4.
    EXPECT_LE(maximum, 2) << "first at pixel " << first / 3 % source.width << ", " << first / 3 / source.width;
#endif
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, Vp8DecoderTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
