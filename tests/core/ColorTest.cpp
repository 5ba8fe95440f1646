/*
 * Pins the arithmetic of Color: conversion to HSV and CIELAB, the distance functions built on
 * them, blending and the serialized form. Most float results are compared exactly, so the expected
 * values are written as the float expressions that round the same way. CIELAB values and the
 * CIEDE2000 table are compared within tolerances instead. Several cases use components outside 0
 * to 1, which the conversions must carry through without clamping.
 */
#include "framework/core/Color.h"
#include "tests/core/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace ZARV;

namespace {

using F3 = Tuple<3, float>;
using VF3 = Vector<3, float>;

// Value is the largest component, saturation is the spread divided by it, and hue is a sixth of an
// offset of 0, 2 or 4 for red, green or blue plus a difference quotient. For (0.25, 0.5, 0) green
// leads with a spread of 0.5, so the hue is ((0 - 0.25) / 0.5 + 2) / 6 = 0.25. Greys have no
// spread and black has no value to divide by; both must give zeros.
TEST(Color, HsvWithUnwrappedHueAndLowestIndexTies)
{
    struct Case {
        Color color;
        F3 hsv;
    };
    const Case cases[] = {
        {Color(0.4f, 0.4f, 0.4f), F3(0.0f, 0.0f, 0.4f)},
        {Color(0.0f, 0.0f, 0.0f), F3(0.0f, 0.0f, 0.0f)},
        {Color(1.0f, 0.0f, 0.0f), F3(0.0f, 1.0f, 1.0f)},
        {Color(1.0f, 1.0f, 0.0f), F3(1.0f / 6.0f, 1.0f, 1.0f)},
        {Color(0.0f, 1.0f, 0.0f), F3(2.0f / 6.0f, 1.0f, 1.0f)},
        {Color(0.0f, 0.0f, 1.0f), F3(4.0f / 6.0f, 1.0f, 1.0f)},
        // Red wins the tie with blue, so the hue is -1/6 rather than 5/6.
        {Color(1.0f, 0.0f, 1.0f), F3(-1.0f / 6.0f, 1.0f, 1.0f)},
        {Color(1.0f, 0.5f, 0.5f), F3(0.0f, 0.5f, 1.0f)},
        {Color(1.0f, 0.0f, 0.5f), F3(-0.5f / 6.0f, 1.0f, 1.0f)},
        {Color(0.25f, 0.5f, 0.0f), F3(((0.0f - 0.25f) / 0.5f + 2.0f) / 6.0f, 1.0f, 0.5f)},
        // Components outside 0 to 1 are carried through.
        {Color(2.0f, 1.0f, 1.0f), F3(0.0f, 0.5f, 2.0f)},
    };
    for (const Case& c : cases) {
        F3 hsv = c.color.toHsv();
        EXPECT_EQ(hsv, c.hsv) << c.color.red() << " " << c.color.green() << " " << c.color.blue() << " gave " << hsv[0]
                              << " " << hsv[1] << " " << hsv[2];
    }
}

TEST(Color, RgbDistanceIsTheSquaredDifference)
{
    EXPECT_EQ(rgbDistance(Color(1.0f, 0.0f, 0.0f), Color(0.0f, 1.0f, 0.0f)), 2.0f);
    EXPECT_EQ(rgbDistance(Color(0.5f, 0.25f, 1.0f), Color(0.5f, 0.25f, 1.0f)), 0.0f);
    // The differences are 2, -0.5 and -1, so the sum is 4 + 0.25 + 1.
    EXPECT_EQ(rgbDistance(Color(2.0f, 0.0f, -1.0f), Color(0.0f, 0.5f, 0.0f)), 5.25f);
}

TEST(Color, HsvDistanceWeighsBeforeSquaring)
{
    // Both reds: the negative hue of the first keeps them close.
    ColorDistance hueOnly = hsvDistance(VF3(1.0f, 0.0f, 0.0f));
    // The hues are -1/12 and 1/12, a sixth apart. Wrapped into 0 to 1, the first would be 11/12
    // and the gap 5/6.
    const float sixth = 1.0f / 6.0f;
    EXPECT_EQ(hueOnly(Color(1.0f, 0.0f, 0.5f), Color(1.0f, 0.5f, 0.0f)), sixth * sixth);
    // Doubling the weight quadruples the distance, because the weight is squared along with the
    // difference.
    EXPECT_EQ(hsvDistance(VF3(2.0f, 0.0f, 0.0f))(Color(1.0f, 0.0f, 0.5f), Color(1.0f, 0.5f, 0.0f)),
              (2.0f * sixth) * (2.0f * sixth));
    // Greys differ only in value.
    EXPECT_EQ(hsvDistance(VF3(1.0f, 1.0f, 1.0f))(Color(0.25f, 0.25f, 0.25f), Color(0.75f, 0.75f, 0.75f)), 0.25f);
    // The zero weight drops the hues, 0 and 4/6. Saturations 0.5 and 1 give (3 * 0.5)^2 = 2.25,
    // values 1 and 0.5 give (0.5 * 0.5)^2 = 0.0625, together 2.3125.
    EXPECT_EQ(hsvDistance(VF3(0.0f, 3.0f, 0.5f))(Color(1.0f, 0.5f, 0.5f), Color(0.0f, 0.0f, 0.5f)),
              (3.0f * 0.5f) * (3.0f * 0.5f) + (0.5f * 0.5f) * (0.5f * 0.5f));
}

TEST(Color, EmptyDistanceFailsWhenCalled)
{
    ColorDistance none;
    // A default-constructed distance holds no function, so the call itself must throw rather than
    // return some number.
    EXPECT_THROW(none(Color(), Color()), std::bad_function_call);
    ColorDistance plain = rgbDistance;
    EXPECT_EQ(plain(Color(1.0f, 0.0f, 0.0f), Color()), 1.0f);
}

// The first colour is weighted by 1 - t and the second by t, and t of 0 or 1 must return an end
// colour exactly. In the negative zero case both products are -0, and -0 + -0 stays -0, so the
// positive result needs a further +0 in the sum.
TEST(Color, MixBlendsEachComponent)
{
    Color a(0.3f, 0.0f, 1.0f), b(0.9f, 1.0f, 0.2f);
    EXPECT_EQ(Color(Color(0.0f, 0.0f, 0.0f), Color(1.0f, 1.0f, 1.0f), 0.25f).rgb, F3(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(Color(a, b, 0.0f).rgb, a.rgb);
    EXPECT_EQ(Color(a, b, 1.0f).rgb, b.rgb);
    EXPECT_EQ(Color(a, b, 0.5f).rgb, F3(0.5f * 0.3f + 0.5f * 0.9f, 0.5f, 0.5f * 1.0f + 0.5f * 0.2f));
    // The added zero turns a negative zero into a positive one.
    EXPECT_FALSE(std::signbit(Color(Color(-0.0f, 0.0f, 0.0f), Color(-0.0f, 0.0f, 0.0f), 0.0f).red()));
}

TEST(Color, SerializesRedGreenBlue)
{
    Color color(0.25f, 0.5f, 1.0f);
    // Three different values make a swapped component order show up, both here and in the read
    // below.
    EXPECT_EQ(wireBytes(color), floats({0.25f, 0.5f, 1.0f}));
    Color read;
    readWire(floats({1.0f, 0.0f, 0.75f}), read);
    EXPECT_EQ(read.rgb, F3(1.0f, 0.0f, 0.75f));
    EXPECT_EQ(Color(VF3(0.1f, 0.2f, 0.3f)).rgb, F3(0.1f, 0.2f, 0.3f));
}

using D3 = Tuple<3, double>;

TEST(Color, CieLabOfReferenceColours)
{
    struct Case {
        Color color;
        D3 lab;
    };
    // The last case is also dark enough for the linear branch of CIELAB: 0.04 / 12.92 is about
    // 0.0031, below the limit (6/29)^3 of about 0.0089. Its lightness is therefore a straight line
    // in the light value and comes to about 2.80.
    const Case cases[] = {
        {Color(1.0f, 1.0f, 1.0f), D3(100.0, 0.0, 0.0)},
        {Color(0.0f, 0.0f, 0.0f), D3(0.0, 0.0, 0.0)},
        {Color(0.5f, 0.5f, 0.5f), D3(53.3890, 0.0, 0.0)},
        {Color(1.0f, 0.0f, 0.0f), D3(53.2408, 80.0925, 67.2032)},
        {Color(0.0f, 1.0f, 0.0f), D3(87.7347, -86.1827, 83.1793)},
        {Color(0.0f, 0.0f, 1.0f), D3(32.2970, 79.1875, -107.8602)},
        // The linear toe of the transfer curve: 0.04 is 0.04 / 12.92 in light.
        {Color(0.04f, 0.04f, 0.04f), D3(116.0 * (0.04 / 12.92 / (3.0 * 36.0 / 841.0) + 4.0 / 29.0) - 16.0, 0.0, 0.0)},
    };
    for (const Case& c : cases) {
        const D3 lab = c.color.toLab();
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(lab[i], c.lab[i], 2e-3)
                << c.color.red() << " " << c.color.green() << " " << c.color.blue() << " component " << i;
    }
}

TEST(Color, CieLabKeepsOutOfRangeColoursInOrder)
{
    // Dithering asks for colours beyond 0 to 1; they must stay below black and above white.
    double previous = -1e9;
    for (float v : {-0.5f, -0.01f, 0.0f, 0.01f, 0.5f, 1.0f, 1.01f, 1.5f}) {
        const D3 lab = Color(v, v, v).toLab();
        // The comparison is strict, so clamping would fail it: -0.5, -0.01 and 0 would all share
        // one lightness.
        EXPECT_GT(lab[0], previous) << v;
        // Equal components must stay neutral even out of range, so both colour axes remain near
        // zero.
        EXPECT_NEAR(lab[1], 0.0, 1e-3) << v;
        EXPECT_NEAR(lab[2], 0.0, 1e-3) << v;
        previous = lab[0];
    }
}

TEST(Color, Ciede2000MatchesSharmaWuDalal)
{
    std::ifstream table(QUILTO_SOURCE_DIR "/../shared/corpus/ciede2000-sharma.tsv");
    // A missing table skips the test instead of failing it, so a run without the shared corpus
    // checks no reference pairs.
    if (!table)
        GTEST_SKIP() << "ciede2000-sharma.tsv not found in the shared corpus";
    std::string line;
    unsigned pairs = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        D3 lab1, lab2;
        double expected = 0.0;
        fields >> lab1[0] >> lab1[1] >> lab1[2] >> lab2[0] >> lab2[1] >> lab2[2] >> expected;
        // A row with fewer than seven numbers ends the test here, before a partly read pair is
        // compared.
        ASSERT_TRUE(fields) << line;
        ++pairs;
        EXPECT_NEAR(ciede2000(lab1, lab2), expected, 1e-4) << line;
        // The formula is symmetric.
        EXPECT_NEAR(ciede2000(lab2, lab1), expected, 1e-4) << line;
    }
    // Guards against a table of only blank and comment lines, with which the loop would pass
    // without comparing anything.
    EXPECT_GT(pairs, 0u) << "no pairs read";
}

TEST(Color, Ciede2000DistanceConvertsBothSides)
{
    const std::vector<Color> palette = {Color(1.0f, 1.0f, 1.0f), Color(0.8f, 0.3f, 0.2f), Color(0.1f, 0.1f, 0.4f)};
    const ciede2000Distance perceptual(palette);
    // None of these is in the palette given to the constructor, and the last lies outside 0 to 1,
    // so the distance must also convert colours it was not built with.
    const Color wanted[] = {Color(0.7f, 0.4f, 0.3f), Color(0.0f, 0.9f, 0.1f), Color(1.2f, -0.1f, 0.5f)};
    // Alternate wanted colours and both argument orders, so that a stale
    // conversion of an earlier colour would show.
    for (int round = 0; round < 2; ++round)
        for (const Color& w : wanted)
            for (const Color& p : palette) {
                // The expected value uses the same argument order as the call and is narrowed to
                // float. The formula is symmetric, but swapped arguments may round differently,
                // and the comparison is exact.
                const float direct = float(ciede2000(p.toLab(), w.toLab()));
                EXPECT_EQ(perceptual(p, w), direct);
                EXPECT_EQ(perceptual(w, p), float(ciede2000(w.toLab(), p.toLab())));
                // Both sides are wanted colours here, and in the first pass of the middle loop
                // they are the same one.
                EXPECT_EQ(perceptual(w, wanted[0]), float(ciede2000(w.toLab(), wanted[0].toLab())));
            }
    EXPECT_EQ(perceptual(palette[1], palette[1]), 0.0f);
}

} // namespace
