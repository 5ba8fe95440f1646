/*
 * Checks how an ellipse is turned into rows of coverage records and how those rows are cut to a
 * box. The helper disc() adds an ellipse and then clips it, so tests built on it see the finished
 * shape, while addSpan, clipRow and ensureRows are also driven directly with handmade records.
 * Entry r of rows stands for pixel row firstRow + r, and the records inside a row are ordered by
 * first. A record carries the columns an edge touches, the coverage at both ends and the winding
 * it adds.
 */
#include "framework/core/CoverageShape.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using ZARV::CoverageShape;
using ZARV::CoverageSpan;

namespace {

// The box starts at the origin, so after clipping columns 0 to width - 1 and rows 0 to height - 1
// can remain.
CoverageShape disc(float cx, float cy, float radius, int width = 5, int height = 5)
{
    CoverageShape shape;
    shape.addEllipse(ZARV::Hyperellipsoid<2, float>({cx, cy}, {radius, radius}));
    shape.clip(ZARV::Hyperrectangle<2, int>({0, 0}, {width, height}));
    return shape;
}

// Adds up a row's winding without caring how an edge is split into records; a row crossed by both
// a left and a right edge gives 1 + 1 = 2.
std::int32_t windingSum(const CoverageShape::Row& row)
{
    std::int32_t sum = 0;
    for (const CoverageSpan& span : row)
        sum += span.winding;
    return sum;
}

} // namespace

TEST(CoverageShape, DiscOfRadiusTwoHasCapsAndEdgeRows)
{
    const CoverageShape shape = disc(2.5f, 2.5f, 2.0f);
    // The disc spans y = 0.5 to 4.5, which touches pixel rows 0 to 4, hence five rows.
    ASSERT_EQ(shape.firstRow, 0);
    ASSERT_EQ(shape.rows.size(), 5u);
    for (std::size_t r : {0u, 4u}) {
        const auto& cap = shape.rows[r];
        // At y = 1 the half-width is √(4 − 1.5²) ≈ 1.32, so the cap reaches from x ≈ 1.18 to 3.82
        // and touches columns 1 to 3.
        ASSERT_EQ(cap.size(), 3u) << "row " << r;
        EXPECT_EQ(cap[0].first, 1);
        EXPECT_EQ(cap[1].first, 2);
        EXPECT_EQ(cap[2].last, 3);
        // Only the centre pixel of a cap changes the winding.
        EXPECT_EQ(cap[0].winding + cap[2].winding, 0);
        EXPECT_EQ(cap[1].winding, 1);
    }
    // These rows lie wholly between the disc's top and bottom, so both edges pass through their
    // full height.
    for (std::size_t r = 1; r <= 3; ++r)
        EXPECT_EQ(windingSum(shape.rows[r]), 2) << "row " << r;

    // The centre row's edges are straight between the widths at y = 2 and y = 3, both 2·√(1 − 1/16).
    const auto& centre = shape.rows[2];
    ASSERT_EQ(centre.size(), 2u);
    // The left edge stands at x ≈ 0.564, leaving about 0.436 of pixel 0 inside. The right edge
    // mirrors it in pixel 4, so both records expect the same coverage.
    const double inside = 1.0 - (2.5 - 2.0 * std::sqrt(0.9375));
    EXPECT_EQ(centre[0].first, 0);
    EXPECT_EQ(centre[1].first, 4);
    EXPECT_NEAR(centre[0].startCoverage, inside, 1e-6);
    EXPECT_NEAR(centre[1].startCoverage, inside, 1e-6);
}

TEST(CoverageShape, RecordsSharingOnePixelAreMerged)
{
    CoverageShape::Row row;
    // The order is first, last, startCoverage, endCoverage, winding. The record for column 5 goes
    // in first to show that addSpan sorts. The two records on column 3 become one whose coverage
    // is their mean, (0.25 + 0.75) / 2 = 0.5, and whose winding is the sum, 1 + 1 = 2.
    CoverageShape::addSpan(row, {5, 7, 0.5f, 0.5f, 0});
    CoverageShape::addSpan(row, {3, 3, 0.25f, 0.25f, 1});
    CoverageShape::addSpan(row, {3, 3, 0.75f, 0.75f, 1});
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].first, 3);
    EXPECT_FLOAT_EQ(row[0].startCoverage, 0.5f);
    EXPECT_FLOAT_EQ(row[0].endCoverage, 0.5f);
    EXPECT_EQ(row[0].winding, 2);
    EXPECT_EQ(row[1].first, 5);

    // A disc narrower than a pixel row: its left and right edge meet in column 2.
    const CoverageShape small = disc(2.5f, 2.5f, 0.7f);
    // The disc spans y = 1.8 to 3.2, so rows[1] below is pixel row 2, the one through the centre.
    ASSERT_EQ(small.firstRow, 1);
    ASSERT_EQ(small.rows.size(), 3u);
    ASSERT_EQ(small.rows[1].size(), 1u);
    EXPECT_EQ(small.rows[1][0].first, 2);
    EXPECT_EQ(small.rows[1][0].winding, 2);
    // Both edges sit at half-width √(0.7² − 0.5²) from the centre column's middle.
    EXPECT_NEAR(small.rows[1][0].startCoverage, 0.5 + std::sqrt(0.24), 1e-6);
}

TEST(CoverageShape, RecordsWithTheSameFirstKeepTheirInsertionOrder)
{
    CoverageShape::Row row;
    // The first two records start in the same column but reach across several pixels, so they stay
    // separate. Their coverages differ to make a swap visible; the third record must still move in
    // front of them.
    CoverageShape::addSpan(row, {2, 4, 0.1f, 0.1f, 0});
    CoverageShape::addSpan(row, {2, 6, 0.2f, 0.2f, 1});
    CoverageShape::addSpan(row, {0, 0, 0.3f, 0.3f, 0});
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].first, 0);
    EXPECT_FLOAT_EQ(row[1].startCoverage, 0.1f);
    EXPECT_FLOAT_EQ(row[2].startCoverage, 0.2f);
}

TEST(CoverageShape, DiscCutByTheLeftBorderStaysFilled)
{
    const CoverageShape shape = disc(0.5f, 2.5f, 2.0f);
    ASSERT_EQ(shape.rows.size(), 5u);
    // The left edge of these rows lies at negative x, outside the box. Clipping has to leave a
    // fully covered record at column 0 with odd winding, or the fill would not start at the
    // border.
    for (std::size_t r = 1; r <= 3; ++r) {
        const auto& row = shape.rows[r];
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row[0].first, 0) << "row " << r;
        EXPECT_FLOAT_EQ(row[0].startCoverage, 1.0f) << "row " << r;
        EXPECT_EQ(row[0].winding % 2, 1) << "row " << r;
        for (const CoverageSpan& span : row)
            EXPECT_GE(span.first, 0);
    }
}

TEST(CoverageShape, ClipRowKeepsTheInsideOfCutEdges)
{
    // Both lo and hi are inclusive: with hi = 4 a record at column 4 survives.
    struct Case {
        const char* name;
        CoverageShape::Row row;
        std::int32_t lo, hi;
        CoverageShape::Row expected;
    };
    // Winding cut off on the left is carried to lo, and an odd total means the fill is already
    // open there. In the second case the 1 from column -3 joins the straddling record, giving 2,
    // and its coverages stay 0.2 and 0.8 although first moves from -1 to 0. In the third case the
    // record at 4 to 6 is cut to 4 and receives the 1 of the edge at 7.
    const Case cases[] = {
        {"both edges outside",
         {{-5, -4, 0.5f, 0.5f, 1}, {9, 9, 0.5f, 0.5f, 1}},
         0,
         4,
         {{0, 0, 1.0f, 1.0f, 1}, {4, 4, 1.0f, 1.0f, 1}}},
        {"edge straddling lo takes the winding",
         {{-3, -3, 0.5f, 0.5f, 1}, {-1, 1, 0.2f, 0.8f, 1}, {3, 3, 0.5f, 0.5f, 1}},
         0,
         4,
         {{0, 1, 0.2f, 0.8f, 2}, {3, 3, 0.5f, 0.5f, 1}}},
        {"right edge ending at hi takes the winding",
         {{1, 1, 0.5f, 0.5f, 1}, {4, 6, 0.5f, 0.5f, 0}, {7, 7, 0.5f, 0.5f, 1}},
         0,
         4,
         {{1, 1, 0.5f, 0.5f, 1}, {4, 4, 0.5f, 0.5f, 1}}},
        {"even winding on the left inserts nothing",
         {{-3, -3, 0.5f, 0.5f, 1}, {-2, -2, 0.5f, 0.5f, 1}, {2, 2, 0.5f, 0.5f, 0}},
         0,
         4,
         {{2, 2, 0.5f, 0.5f, 0}}},
        {"shape entirely left of the columns vanishes", {{-6, -6, 0.5f, 0.5f, 0}, {-5, -5, 0.5f, 0.5f, 1}}, 0, 4, {}},
        {"shape entirely right of the columns vanishes", {{6, 6, 0.5f, 0.5f, 0}, {7, 7, 0.5f, 0.5f, 1}}, 0, 4, {}},
    };
    for (const Case& c : cases) {
        // clipRow edits the row in place, so each case works on a copy of its const table entry.
        CoverageShape::Row row = c.row;
        CoverageShape::clipRow(row, c.lo, c.hi);
        // A size mismatch must end the test here, since the loop indexes expected by the positions
        // of row.
        ASSERT_EQ(row.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i].first, c.expected[i].first) << c.name << " record " << i;
            EXPECT_EQ(row[i].last, c.expected[i].last) << c.name << " record " << i;
            EXPECT_FLOAT_EQ(row[i].startCoverage, c.expected[i].startCoverage) << c.name << " record " << i;
            EXPECT_FLOAT_EQ(row[i].endCoverage, c.expected[i].endCoverage) << c.name << " record " << i;
            EXPECT_EQ(row[i].winding, c.expected[i].winding) << c.name << " record " << i;
        }
    }
}

TEST(CoverageShape, ClipRemovesRowsOutsideTheBox)
{
    // This disc spans y = -2.5 to 1.5; rows -3 to -1 go and firstRow moves up to 0.
    const CoverageShape above = disc(2.5f, -0.5f, 2.0f);
    EXPECT_EQ(above.firstRow, 0);
    EXPECT_EQ(above.rows.size(), 2u);

    // This one spans y = 3.5 to 7.5, so rows 3 and 4 are what the box leaves.
    const CoverageShape below = disc(2.5f, 5.5f, 2.0f);
    EXPECT_EQ(below.firstRow, 3);
    EXPECT_EQ(below.rows.size(), 2u);

    const CoverageShape outside = disc(2.5f, 20.5f, 2.0f);
    EXPECT_TRUE(outside.rows.empty());
}

TEST(CoverageShape, EnsureRowsGrowsAtBothEnds)
{
    CoverageShape shape;
    shape.ensureRows(2.5f, 4.2f);
    EXPECT_EQ(shape.firstRow, 2);
    EXPECT_EQ(shape.rows.size(), 3u);
    shape.rows[0].push_back({1, 1, 0.5f, 0.5f, 0});
    // The lower end floors to row -2, while 3.0 lies inside the present range and must not shrink
    // it. Rows -2 to 4 make seven, and the record marked in pixel row 2 is now found at index 2 -
    // (-2) = 4.
    shape.ensureRows(-1.5f, 3.0f);
    EXPECT_EQ(shape.firstRow, -2);
    EXPECT_EQ(shape.rows.size(), 7u);
    EXPECT_EQ(shape.rows[4].size(), 1u);
}

TEST(CoverageShape, SmallDiscsKeepCoverageWithinOne)
{
    // Cap rows of these discs estimate coverages between 1.3 and 1.8 before clamping.
    const float discs[][3] = {{3.5f, 3.0f, 0.51f}, {3.8f, 3.0f, 1.0f}, {3.95f, 3.0f, 1.0f}};
    for (const auto& d : discs) {
        const CoverageShape shape = disc(d[0], d[1], d[2], 8, 8);
        for (const auto& row : shape.rows)
            for (const CoverageSpan& span : row) {
                EXPECT_GE(span.startCoverage, 0.0f);
                EXPECT_GE(span.endCoverage, 0.0f);
                EXPECT_LE(span.startCoverage, 1.0f) << d[0] << " " << d[2];
                EXPECT_LE(span.endCoverage, 1.0f) << d[0] << " " << d[2];
            }
    }
}

TEST(CoverageShape, RefusesEllipsesBeyondPixelCoordinates)
{
    CoverageShape shape;
    // NaN compares false with any limit, so a test for "too large" alone would let it through.
    EXPECT_THROW(shape.addEllipse(ZARV::Hyperellipsoid<2, float>({NAN, 0.0f}, {1.0f, 1.0f})),
                 ZARV::UnexpectedValueException);
    // The centre is fine here; one radius of 3e9 exceeds the largest 32-bit signed integer,
    // 2147483647, and is enough for a refusal.
    EXPECT_THROW(shape.addEllipse(ZARV::Hyperellipsoid<2, float>({0.0f, 0.0f}, {1.0f, 3e9f})),
                 ZARV::UnexpectedValueException);
}
