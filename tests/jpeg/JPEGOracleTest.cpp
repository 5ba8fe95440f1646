// Decodes files written by libjpeg and compares with libjpeg's own decode.

#include "JPEGOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace JPEGOracle;

namespace {

struct Difference {
    int maximum = 0;
    double mean = 0;
    double psnr = 0;
};

Difference compare(const Picture& ours, const Picture& reference)
{
    Difference result;
    double squares = 0, sum = 0;
    for (std::size_t i = 0; i < ours.samples.size(); ++i) {
        const int d = std::abs(int(ours.samples[i]) - int(reference.samples[i]));
        result.maximum = std::max(result.maximum, d);
        sum += d;
        squares += double(d) * d;
    }
    const double n = double(ours.samples.size());
    result.mean = sum / n;
    result.psnr = squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (squares / n));
    return result;
}

struct Case {
    const char* name;
    std::uint32_t channels, width, height;
    Encoding encoding;
};

class JPEGOracleTest : public testing::TestWithParam<Case> {};

TEST_P(JPEGOracleTest, MatchesReferenceDecoder)
{
    const Case& c = GetParam();
    const Picture source = photoLike(c.width, c.height, c.channels, c.width * 31 + c.height);
    const std::vector<std::uint8_t> file = encode(source, c.encoding);
    const Picture reference = decode(file);
    const Picture ours = importBytes(file);
    ASSERT_EQ(ours.width, c.width);
    ASSERT_EQ(ours.height, c.height);
    ASSERT_EQ(ours.channels, c.channels);

    const Difference difference = compare(ours, reference);
    RecordProperty("maximum", difference.maximum);
    const bool subsampled = c.channels == 3 && (c.encoding.h > 1 || c.encoding.v > 1);
    if (!subsampled) {
        // Both use a float inverse DCT; we truncate after the colour
        // conversion where libjpeg rounds.
        EXPECT_LE(difference.maximum, 2);
    } else {
        // libjpeg upsamples chroma with centred siting, we align the corners,
        // so chroma is taken up to one chroma sample apart; that shows only
        // at colour edges, which these pictures have plenty of (up to 76 off
        // there). Measured: mean 1.2 to 2.9, PSNR 32 to 42 dB. Swapped
        // chroma planes or a wrong block order give a mean above 10.
        EXPECT_LT(difference.mean, 3.5);
        EXPECT_GT(difference.psnr, 30.0);
    }
}

const Case cases[] = {
    {"GrayBaseline", 1, 37, 29, {false, 90, 1, 1, 0}},
    {"GrayBaselineQuality100", 1, 24, 17, {false, 100, 1, 1, 0}},
    {"GrayBaselineRestarts", 1, 64, 40, {false, 75, 1, 1, 3}},
    {"GrayProgressive", 1, 50, 33, {true, 80, 1, 1, 0}},
    {"GrayProgressiveQuality30", 1, 19, 71, {true, 30, 1, 1, 0}},
    {"GraySingleColumn", 1, 1, 9, {false, 90, 1, 1, 0}},
    {"Color444Baseline", 3, 33, 17, {false, 90, 1, 1, 0}},
    {"Color444BaselineRestarts", 3, 40, 24, {false, 60, 1, 1, 1}},
    {"Color444Progressive", 3, 41, 23, {true, 85, 1, 1, 0}},
    {"Color422Baseline", 3, 45, 30, {false, 90, 2, 1, 0}},
    {"Color422BaselineRestarts", 3, 45, 30, {false, 90, 2, 1, 2}},
    {"Color422Progressive", 3, 47, 21, {true, 75, 2, 1, 0}},
    {"Color420Baseline", 3, 50, 35, {false, 85, 2, 2, 0}},
    {"Color420BaselineRestarts", 3, 70, 50, {false, 95, 2, 2, 2}},
    {"Color420Progressive", 3, 61, 47, {true, 70, 2, 2, 0}},
    {"Color420ProgressiveQuality100", 3, 35, 33, {true, 100, 2, 2, 0}},
    {"Color420SingleMCU", 3, 16, 16, {false, 90, 2, 2, 0}},
    {"Color420Large", 3, 130, 97, {false, 50, 2, 2, 0}},
    {"Color440Baseline", 3, 29, 43, {false, 90, 1, 2, 0}},
};

INSTANTIATE_TEST_SUITE_P(Files, JPEGOracleTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
