/*
 * Holds ZARV's fixed-notation writer, its shortest float writer and its reader against
 * std::to_chars and std::from_chars. Written text must match byte for byte, and doubles that are
 * read must match bit for bit, so rounding, signed zeros and stopping points all count.
 * Hand-picked values cover known edges and generated ones the range between them. The generators
 * start from constant seeds, so a failing value comes up again on the next run.
 */
#include "framework/core/FixedNotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The native library is the oracle: both must give the same bytes.
std::string native(double value, int precision)
{
    // The error code is not looked at here, so the room must suffice: the longest text asked for
    // is about 1,100 characters, from the 1100 decimals of the read-back test.
    char text[2000];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    return std::string(text, result.ptr);
}

std::string own(double value, int precision)
{
    char text[2000];
    const auto result = ZARV::toCharsFixed(text, text + sizeof text, value, precision);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(result.ec, std::errc());
    return std::string(text, result.ptr);
}

TEST(FixedNotation, WritesAsTheNativeLibraryOnATableOfValues)
{
    // Among them are exact ties (0.125 to 2 places gives 0.12, 0.375 gives 0.38), decimals stored
    // slightly low (1.005 gives 1.00), a carry through every digit (99.9996 to 3 places gives
    // 100.000) and a negative that rounds to zero but keeps its sign (-0.0004 gives -0.000).
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             0.5,
                             0.125,
                             0.375,
                             2.5,
                             -0.0004,
                             -0.001,
                             0.0005,
                             1e-3,
                             0.1,
                             0.7,
                             1.005,
                             2.675,
                             9.995,
                             99.9996,
                             123456.5,
                             1e15,
                             1e22,
                             1e23,
                             1e300,
                             5e-324,
                             1e-310,
                             72 / 25.4,
                             595.2756,
                             0.30000000000000004,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             4503599627370495.5,
                             9007199254740993.0};
    for (const double value : values)
        for (const int precision : {0, 1, 2, 3, 6, 17, 30})
            for (const double sign : {1.0, -1.0})
                EXPECT_EQ(own(sign * value, precision), native(sign * value, precision)) << value << " " << precision;
}

TEST(FixedNotation, WritesAsTheNativeLibraryOnRandomDoubles)
{
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 20000; ++trial) {
        // Random bit patterns cover every exponent; scaled ones the sizes a page uses.
        const std::uint64_t bits = random();
        double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value))
            continue;
        if (trial % 2)
            value = double(bits % 2000000) / 1000.0 + double(bits >> 40) / double(1ull << 24) / 1000.0;
        const int precision = int(random() % 8);
        ASSERT_EQ(own(value, precision), native(value, precision)) << std::hexfloat << value << " " << precision;
    }
}

TEST(FixedNotation, WritesSpecialValuesAndRefusesTooSmallRoom)
{
    EXPECT_EQ(own(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(own(-std::numeric_limits<double>::infinity(), 2), "-inf");
    // 12.50 needs five characters, one more than there is room for.
    char text[4];
    const auto result = ZARV::toCharsFixed(text, text + sizeof text, 12.5, 2);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, text + sizeof text);
}

TEST(FixedNotation, WritesShortFloatsAsTheNativeLibrary)
{
    std::mt19937 random(3);
    std::vector<float> values = {0.0f, -0.0f,       5.0f,      2.6f,       4.7f,  10.0f,
                                 0.1f, 1.0f / 3.0f, 123456.7f, 9999999.0f, 0.001f};
    for (int trial = 0; trial < 20000; ++trial)
        values.push_back(std::ldexp(float(random() % 16777216), int(random() % 34) - 37));
    for (const float value : values) {
        // Where the native library picks scientific notation, the two differ by design.
        if (value != 0 && (std::fabs(value) < 1e-4f || std::fabs(value) >= 1e7f))
            continue;
        char expected[64];
        const auto want = std::to_chars(expected, expected + sizeof expected, value);
        ASSERT_EQ(ZARV::shortestFixed(value), std::string(expected, want.ptr)) << std::hexfloat << value;
    }
}

TEST(FixedNotation, ReadsAsTheNativeLibrary)
{
    const std::string halfway = "9007199254740993"; // between two doubles: ties to even
    // The halfway text goes down to 9007199254740992, but a 1 far behind its point must push it up
    // to 9007199254740994. The texts with 307 and 323 zeros sit at the smallest normal and
    // smallest subnormal double; 2.5e-324 is just over half of the latter and rounds up to it. The
    // last three check where reading stops: 4.5mm after 4.5, and 3.4.5 before its second point.
    const std::string texts[] = {
        "0",
        "-0",
        "5",
        "5.",
        ".5",
        "0.1",
        "72.27",
        "25.4",
        "1.005",
        "2.675",
        "0.000001",
        "123456789012345678901234567890",
        "179769313486231570000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000000000000000000",
        halfway,
        halfway + ".000000000000000000000000000000000000001",
        "9007199254740995",
        "0." + std::string(307, '0') + "22250738585072014",
        "0." + std::string(323, '0') + "5",
        "0." + std::string(323, '0') + "25",
        "1." + std::string(900, '0') + "1",
        "4.5mm",
        "12x",
        "3.4.5",
    };
    for (const std::string& text : texts) {
        double expected = -1, actual = -1;
        const auto want = std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        const auto got = ZARV::fromCharsFixed(text.data(), text.data() + text.size(), actual);
        EXPECT_EQ(got.ec, want.ec) << text;
        EXPECT_EQ(got.ptr - text.data(), want.ptr - text.data()) << text;
        // Comparing bits tells -0 from 0, which == would not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(FixedNotation, ReadsBackEveryWrittenDouble)
{
    std::mt19937_64 random(11);
    for (int trial = 0; trial < 5000; ++trial) {
        // The shift clears the sign and the top exponent bit, which leaves values from 0 to below
        // 2, subnormals included.
        const double value = std::bit_cast<double>(random() >> 2); // positive, finite
        // No double has more than 1074 decimals, so 1100 write the value exactly and reading must
        // return the same double.
        const std::string text = native(value, 1100);
        double parsed = 0;
        ZARV::fromCharsFixed(text.data(), text.data() + text.size(), parsed);
        ASSERT_EQ(parsed, value) << text;
    }
}

TEST(FixedNotation, RefusesWhatIsNoNumberOrOutOfRange)
{
    // A value too small for a double, here 1e-401, is out of range just as 1e400 is, and is not
    // read as 0.
    const struct {
        std::string text;
        std::errc error;
    } cases[] = {
        {"", std::errc::invalid_argument},
        {"-", std::errc::invalid_argument},
        {".", std::errc::invalid_argument},
        {"x1", std::errc::invalid_argument},
        {"1" + std::string(400, '0'), std::errc::result_out_of_range},
        {"0." + std::string(400, '0') + "1", std::errc::result_out_of_range},
    };
    for (const auto& [text, error] : cases) {
        // 42 is a marker: a refused text must leave the caller's value as it was.
        double value = 42, expected = 42;
        EXPECT_EQ(ZARV::fromCharsFixed(text.data(), text.data() + text.size(), value).ec, error) << text;
        EXPECT_EQ(std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed).ec, error)
            << text;
        EXPECT_EQ(value, 42) << text;
    }
}

} // namespace

TEST(FixedNotation, ShortestFloatsAsTheNativeLibraryWritesThem)
{
    std::vector<float> values = {0.0f, 1.0f, 2.5f,     2.6f,      5.0f,  10.0f,
                                 0.1f, 0.3f, 123.456f, 99999.99f, 1e-3f, 7.0f / 3.0f};
    std::uint32_t seed = 17;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps at 2^32, which is the modulus of this generator.
        seed = seed * 1664525u + 1013904223u;
        // Everyday sizes, where the native library writes no exponent.
        values.push_back(float(seed % 1000000) / float(1u << (seed >> 28)));
    }
    for (const float value : values) {
        char text[64];
        // This local hides the helper of the same name, which writes doubles to a given precision;
        // here to_chars picks the shortest text that reads back as the same float.
        const std::string native(text, std::to_chars(text, text + sizeof text, value).ptr);
        // The text decides, not the size: 100000 comes out as 1e+05 and is passed over.
        if (native.find('e') != std::string::npos)
            continue;
        EXPECT_EQ(ZARV::shortestFixed(value), native) << value;
    }
}
