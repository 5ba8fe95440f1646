#include "framework/core/Color.h"
#include "tests/core/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace ZARV;

namespace {

using F3 = Tuple<3, float>;
using VF3 = Vector<3, float>;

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
    EXPECT_EQ(rgbDistance(Color(2.0f, 0.0f, -1.0f), Color(0.0f, 0.5f, 0.0f)), 5.25f);
}

TEST(Color, HsvDistanceWeighsBeforeSquaring)
{
    // Both reds: the negative hue of the first keeps them close.
    ColorDistance hueOnly = hsvDistance(VF3(1.0f, 0.0f, 0.0f));
    const float sixth = 1.0f / 6.0f;
    EXPECT_EQ(hueOnly(Color(1.0f, 0.0f, 0.5f), Color(1.0f, 0.5f, 0.0f)), sixth * sixth);
    EXPECT_EQ(hsvDistance(VF3(2.0f, 0.0f, 0.0f))(Color(1.0f, 0.0f, 0.5f), Color(1.0f, 0.5f, 0.0f)),
              (2.0f * sixth) * (2.0f * sixth));
    // Greys differ only in value.
    EXPECT_EQ(hsvDistance(VF3(1.0f, 1.0f, 1.0f))(Color(0.25f, 0.25f, 0.25f), Color(0.75f, 0.75f, 0.75f)), 0.25f);
    EXPECT_EQ(hsvDistance(VF3(0.0f, 3.0f, 0.5f))(Color(1.0f, 0.5f, 0.5f), Color(0.0f, 0.0f, 0.5f)),
              (3.0f * 0.5f) * (3.0f * 0.5f) + (0.5f * 0.5f) * (0.5f * 0.5f));
}

TEST(Color, EmptyDistanceFailsWhenCalled)
{
    ColorDistance none;
    EXPECT_THROW(none(Color(), Color()), std::bad_function_call);
    ColorDistance plain = rgbDistance;
    EXPECT_EQ(plain(Color(1.0f, 0.0f, 0.0f), Color()), 1.0f);
}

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
    EXPECT_EQ(wireBytes(color), floats({0.25f, 0.5f, 1.0f}));
    Color read;
    readWire(floats({1.0f, 0.0f, 0.75f}), read);
    EXPECT_EQ(read.rgb, F3(1.0f, 0.0f, 0.75f));
    EXPECT_EQ(Color(VF3(0.1f, 0.2f, 0.3f)).rgb, F3(0.1f, 0.2f, 0.3f));
}

} // namespace
