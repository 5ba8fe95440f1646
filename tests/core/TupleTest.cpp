/*
 * Checks fixed-size tuples, the point and vector roles built on them, and the boxes and ellipses
 * that combine two of them. The tests move from construction and conversion through arithmetic and
 * ordering to geometry, so later ones rely on the element-wise behaviour pinned down earlier.
 * Expected values are chosen to be exact in float, which lets most of them use plain equality.
 * Serialization is compared as raw bytes.
 */
#include "framework/core/Tuple.h"
#include "framework/core/Hyperellipsoid.h"
#include "framework/core/Hyperrectangle.h"
#include "tests/core/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <type_traits>

using namespace ZARV;

namespace {

using U1 = Tuple<1, unsigned>;
using U2 = Tuple<2, unsigned>;
using U3 = Tuple<3, unsigned>;
using F2 = Tuple<2, float>;
using F3 = Tuple<3, float>;
using I2 = Tuple<2, int>;
using I3 = Tuple<3, int>;
using PF2 = Point<2, float>;
using PI2 = Point<2, int>;
using PU2 = Point<2, unsigned>;
using PU3 = Point<3, unsigned>;
using VF3 = Vector<3, float>;
using VB3 = Vector<3, unsigned char>;

TEST(Tuple, ConstructionJoinAndUnit)
{
    EXPECT_EQ(F3(), F3(0.0f, 0.0f, 0.0f));

    U3 dimensions(3u, 5u, 4u);
    // A slice names its first index and the one past its last, so <1, 3> views elements 1 and 2.
    TupleConstSlice<1, 3, unsigned> size(dimensions);
    TupleConstSlice<0, 1, unsigned> channels(dimensions);
    EXPECT_EQ(size, U2(5u, 4u));
    EXPECT_EQ(channels[0], 3u);
    // A view follows its owner.
    dimensions[2] = 9;
    EXPECT_EQ(size[1], 9u);

    EXPECT_EQ(join(U1(7u), U1(8u)), U2(7u, 8u));
    // Joining reads through the slices, so the changed 9 appears in the result.
    EXPECT_EQ(join(channels, size), U3(3u, 5u, 9u));
    EXPECT_EQ((unit<3, int>(1)), I3(0, 1, 0));
}

TEST(Tuple, FloatConversionTruncatesTowardZeroAndWrapsUnsigned)
{
    EXPECT_EQ(U2(F2(2.9f, 0.5f)), U2(2u, 0u));
    // The fraction goes first, then the integer wraps modulo 2³²: -1.5 becomes -1 and then
    // 4294967295. Bytes wrap modulo 256 in the same way, so -1 gives 255 and 256 gives 0.
    EXPECT_EQ(U2(F2(-1.5f, 3.0f)), U2(4294967295u, 3u));
    EXPECT_EQ(U2(F2(-4294967296.0f, 4294967296.0f)), U2(0u, 0u));
    EXPECT_EQ(I2(F2(-2.7f, 2.7f)), I2(-2, 2));
    EXPECT_EQ(VB3(F3(255.9f, -1.0f, 256.0f)), VB3(255, 255, 0));
    // 16777216 is 2²⁴, up to which a float holds each integer exactly.
    EXPECT_EQ(F2(PI2(-3, 16777216)), F2(-3.0f, 16777216.0f));

    // Values the language leaves undefined get the processor's answer, not a
    // sanitizer report.
    const float nan = std::numeric_limits<float>::quiet_NaN(), huge = 1e30f;
    // For signed elements NaN and overflow in either direction give the same result, INT32_MIN;
    // for unsigned ones the result is 0.
    EXPECT_EQ(I3(F3(nan, huge, -huge)), I3(INT32_MIN, INT32_MIN, INT32_MIN));
    EXPECT_EQ(U2(F2(nan, huge)), U2(0u, 0u));
}

TEST(Tuple, RolesConvertAndArithmeticKeepsTheLeftRole)
{
    F2 size(3.0f, 2.0f);
    PF2 corner = size;
    F2 back = corner;
    EXPECT_EQ(back, size);

    // The left operand decides the type: a point plus a size is a point, and a size minus a point
    // is a plain tuple. A borrowed vector times a number yields an owning vector.
    auto moved = corner + size * 0.5f;
    static_assert(std::is_same_v<decltype(moved), PF2>);
    EXPECT_EQ(moved, PF2(4.5f, 3.0f));
    static_assert(std::is_same_v<decltype(size - corner), F2>);
    static_assert(std::is_same_v<decltype(VectorConstBorrow<3, float>(VF3()) * 2.0f), VF3>);

    VF3 v(1.0f, 2.0f, 4.0f);
    EXPECT_EQ(v * VF3(2.0f, 0.5f, -1.0f), VF3(2.0f, 1.0f, -4.0f));
    EXPECT_EQ(v / 2.0f, VF3(0.5f, 1.0f, 2.0f));
    EXPECT_EQ(v - 1.0f, VF3(0.0f, 1.0f, 3.0f));
    // Traced from (1, 2, 4): adding gives (2, 3, 5), doubling (4, 6, 10), taking away a quarter
    // (3, 4.5, 7.5). The division then gives 3, 1.5 and infinity.
    v += F3(1.0f, 1.0f, 1.0f);
    v *= 2.0f;
    v -= v / 4.0f;
    v /= VF3(1.0f, 3.0f, 0.0f);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 1.5f);
    EXPECT_TRUE(std::isinf(v[2]));

    // Byte elements wrap in their own type.
    EXPECT_EQ(VB3(250, 1, 2) + VB3(10, 1, 1), VB3(4, 2, 3));
}

TEST(Tuple, VolumeMinimumAndMaximum)
{
    EXPECT_EQ(U2(640u, 480u).volume(), 307200u);
    // The true product is 2³² + 65536, of which the low 32 bits remain.
    EXPECT_EQ(U2(65536u, 65537u).volume(), 65536u); // 32-bit arithmetic
    EXPECT_EQ(F3(0.5f, 3.0f, 4.0f).volume(), 6.0f);
    EXPECT_EQ(I3(4, -2, 7).min(), -2);
    EXPECT_EQ(I3(4, -2, 7).max(), 7);
}

TEST(Tuple, OrderComparesTheHighestIndexFirst)
{
    struct Case {
        VB3 left, right;
        bool less;
    };
    // Index 2 decides first, then 1, then 0. So (9, 9, 0) is less than (0, 0, 1), and in the
    // fourth case index 1 settles a tie at index 2.
    const Case cases[] = {
        {VB3(1, 0, 0), VB3(0, 0, 1), true},  {VB3(0, 0, 1), VB3(1, 0, 0), false}, {VB3(9, 9, 0), VB3(0, 0, 1), true},
        {VB3(0, 1, 5), VB3(9, 0, 5), false}, {VB3(1, 0, 5), VB3(2, 0, 5), true},  {VB3(3, 3, 3), VB3(3, 3, 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left < c.right, c.less) << int(c.left[0]) << int(c.left[1]) << int(c.left[2]);
        // Two tuples differ exactly when one of them is less than the other, which keeps equality
        // and order consistent for use as map keys.
        EXPECT_EQ(c.left != c.right, c.less || c.right < c.left);
    }

    std::map<VB3, int> byKey{{VB3(0, 0, 2), 0}, {VB3(5, 0, 1), 1}, {VB3(0, 7, 1), 2}};
    std::vector<int> order;
    for (const auto& entry : byKey)
        order.push_back(entry.second);
    // Both keys ending in 1 precede the one ending in 2, and between them 0 comes before 7 at
    // index 1.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

TEST(Tuple, SerializesTheElementsOnly)
{
    PU3 point(1u, 2u, 3u);
    // No element count precedes the elements, unlike a signal, which writes its dimensions first.
    EXPECT_EQ(wireBytes(point), words({1, 2, 3}));
    F2 read;
    readWire(floats({0.25f, -8.0f}), read);
    EXPECT_EQ(read, F2(0.25f, -8.0f));
    VB3 bytes(7, 8, 9);
    EXPECT_EQ(wireBytes(bytes), "\x07\x08\x09");
}

TEST(Hyperrectangle, ContainsIsHalfOpen)
{
    Hyperrectangle<2, float> box(PF2(0.0f, 0.0f), F2(3.0f, 2.0f));
    struct Case {
        float x, y;
        bool inside;
    };
    for (const Case& c : {Case{0.0f, 0.0f, true}, Case{2.99f, 1.99f, true}, Case{3.0f, 0.0f, false},
                          Case{0.0f, 2.0f, false}, Case{-0.01f, 1.0f, false}}) {
        EXPECT_EQ(box.contains(PF2(c.x, c.y)), c.inside) << c.x << ", " << c.y;
    }

    // Integer boxes near the top of their range must not wrap.
    Hyperrectangle<2, unsigned> high(PU2(4294967290u, 0u), U2(10u, 1u));
    // Origin plus size would wrap to 4 and wrongly exclude this point, although it is just 5 away
    // from the origin.
    EXPECT_TRUE(high.contains(PU2(4294967295u, 0u)));
    // The wrapped distance from the origin to 3 is 9, less than the size of 10, so a distance test
    // alone would accept it; the point must also not lie below the origin.
    EXPECT_FALSE(high.contains(PU2(3u, 0u)));
    Hyperrectangle<2, int> negative(PI2(-3, -3), I2(2, 2));
    EXPECT_TRUE(negative.contains(PI2(-2, -3)));
    EXPECT_FALSE(negative.contains(PI2(-1, -3)));
}

TEST(Hyperrectangle, IncludeGrowsToTheBoundingBox)
{
    Hyperrectangle<2, int> box(PI2(5, 5), I2(1, 1));
    // The size counts the included point itself. Columns 3 to 5 and rows 5 to 7 give 3 each.
    box.include(PI2(3, 7));
    EXPECT_EQ(box.origin, PI2(3, 5));
    EXPECT_EQ(box.size, I2(3, 3));
    box.include(PI2(6, 4));
    EXPECT_EQ(box.origin, PI2(3, 4));
    EXPECT_EQ(box.size, I2(4, 4));
    // A point already inside changes nothing.
    box.include(PI2(4, 5));
    EXPECT_EQ(box.size, I2(4, 4));
}

TEST(Hyperrectangle, CentreAndRecentre)
{
    Hyperrectangle<2, float> box(PF2(1.0f, -2.0f), F2(3.0f, 2.0f));
    EXPECT_EQ(box.centre(), PF2(2.5f, -1.0f));
    // The size stays and the origin moves to the new centre minus half of it.
    box.recentre(PF2(0.0f, 0.0f));
    EXPECT_EQ(box.origin, PF2(-1.5f, -1.0f));
    EXPECT_EQ(box.size, F2(3.0f, 2.0f));
}

TEST(Hyperrectangle, ScaleKeepsTheAspectRatio)
{
    // Fitting uses the smaller of the two ratios, 28 / 1000, so the height becomes 500 · 0.028 =
    // 14. Covering uses the larger: in the last line that is 6 / 1 rather than 4 / 2, giving (12,
    // 6).
    EXPECT_EQ(scaleToFit(F2(1000.0f, 500.0f), F2(28.0f, 28.0f)), F2(28.0f, 14.0f));
    EXPECT_EQ(scaleToFit(F2(10.0f, 40.0f), F2(28.0f, 28.0f)), F2(7.0f, 28.0f));
    EXPECT_EQ(scaleToCover(F2(28.0f, 28.0f), F2(27.0f, 13.0f)), F2(27.0f, 27.0f));
    EXPECT_EQ(scaleToCover(F2(2.0f, 1.0f), F2(4.0f, 6.0f)), F2(12.0f, 6.0f));
}

TEST(Hyperrectangle, SerializesOriginThenSize)
{
    Hyperrectangle<2, unsigned> box(PU2(1u, 2u), U2(3u, 4u));
    EXPECT_EQ(wireBytes(box), words({1, 2, 3, 4}));
    Hyperrectangle<2, unsigned> read;
    readWire(words({5, 6, 7, 8}), read);
    EXPECT_EQ(read.origin, PU2(5u, 6u));
    EXPECT_EQ(read.size, U2(7u, 8u));

    Hyperellipsoid<2, float> ellipse(PF2(2.5f, 1.0f), F2(2.0f, 0.5f));
    // An ellipse follows the same pattern as a box, its centre first and then its radii.
    EXPECT_EQ(wireBytes(ellipse), floats({2.5f, 1.0f, 2.0f, 0.5f}));
}

} // namespace
