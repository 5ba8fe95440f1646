/*
 * Draws filled backgrounds and coverage shapes into small byte buffers through ImageCanvas and
 * checks the resulting bytes. Each test sizes a buffer for its metadata, puts a canvas over it,
 * fills, draws and reads pixels back from the same buffer, which the canvas writes to directly.
 * Shapes are given as rows of spans built by hand, or come from an ellipse that is clipped to the
 * image before drawing. The expected values fix truncation, blending and saturation exactly, so a
 * change of rounding in the canvas shows up here.
 */
#include "framework/image/ImageCanvas.h"
#include "framework/core/Color.h"
#include "framework/core/CoverageShape.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

#include <gtest/gtest.h>

#include <array>

using ZARV::Color;
using ZARV::CoverageShape;
using ZARV::IncrementalBuffer;
using ZARV::Image::ImageCanvas;
using ZARV::Image::ImageMetadata;

namespace {

using Rgb = std::array<int, 3>;

// Assumes three bytes a pixel and rows without padding, and returns the bytes in stored order,
// whatever the format calls them.
Rgb pixel(const IncrementalBuffer& buffer, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = buffer.constData() + (y * width + x) * 3;
    return {p[0], p[1], p[2]};
}

CoverageShape oneRow(std::int32_t row, std::vector<ZARV::CoverageSpan> spans)
{
    CoverageShape shape;
    shape.firstRow = row;
    shape.rows.push_back(std::move(spans));
    return shape;
}

} // namespace

// In BGRA order the blue 0.2 comes first as 51. Green 0.5 gives 127.5, which is cut to 127 where
// rounding would give 128.
TEST(ImageCanvas, FillTruncatesAndFollowsTheChannelOrder)
{
    IncrementalBuffer buffer(6, 6);
    ImageMetadata bgr(2, 1, 3, 24);
    bgr.format = ImageMetadata::Format::BGRA;
    ImageCanvas(buffer, bgr).fill(Color(1.0f, 0.5f, 0.2f));
    for (std::uint32_t x = 0; x < 2; ++x)
        EXPECT_EQ(pixel(buffer, 2, x, 0), (Rgb{51, 127, 255}));
}

TEST(ImageCanvas, DrawFillsBetweenEdgesAndBlendsRuns)
{
    IncrementalBuffer buffer(24, 24);
    const ImageMetadata metadata(8, 1, 3, 24);
    ImageCanvas canvas(buffer, metadata);
    canvas.fill(Color(1.0f, 1.0f, 1.0f));
    // A run from coverage 0 to 1, then the inside up to a one-pixel edge drawn at the mean of its coverages.
    canvas.draw(oneRow(0, {{1, 3, 0.0f, 1.0f, 1}, {6, 6, 0.25f, 0.75f, 1}}), Color(0.0f, 0.0f, 0.0f));
    // Columns 1 to 3 have coverage 0, 0.5 and 1. Columns 4 and 5 are the inside, and column 6
    // takes the mean of 0.25 and 0.75. Column 7 stays white, as no edge follows to fill up to.
    const int expected[8] = {255, 255, 127, 0, 0, 0, 127, 255};
    for (std::uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(pixel(buffer, 8, x, 0)[0], expected[x]) << "column " << x;
}

TEST(ImageCanvas, DiscOfRadiusTwoIsSolidInsideAndSymmetric)
{
    IncrementalBuffer buffer(75, 75);
    const ImageMetadata metadata(5, 5, 3, 24);
    ImageCanvas canvas(buffer, metadata);
    canvas.fill(Color(1.0f, 1.0f, 1.0f));
    CoverageShape shape;
    shape.addEllipse(ZARV::Hyperellipsoid<2, float>({2.5f, 2.5f}, {2.0f, 2.0f}));
    shape.clip(ZARV::Hyperrectangle<2, int>({0, 0}, {5, 5}));
    canvas.draw(shape, Color(0.0f, 0.0f, 0.0f));

    // The disc spans 0.5 to 4.5 through its centre, so columns 1 to 3 of the middle row lie wholly
    // inside it, while column 0 is partly covered and must come out grey.
    for (std::uint32_t x = 1; x <= 3; ++x)
        EXPECT_EQ(pixel(buffer, 5, x, 2), (Rgb{0, 0, 0})) << x;
    // The corner pixel's nearest point, (1, 1), is about 2.12 from the centre, beyond the radius
    // of 2.
    EXPECT_EQ(pixel(buffer, 5, 0, 0), (Rgb{255, 255, 255}));
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(pixel(buffer, 5, x, y), pixel(buffer, 5, 4 - x, y)) << x << ", " << y;
            EXPECT_EQ(pixel(buffer, 5, x, y), pixel(buffer, 5, x, 4 - y)) << x << ", " << y;
        }
    const int edge = pixel(buffer, 5, 0, 2)[0];
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST(ImageCanvas, OutOfRangeColoursAndRowsStayInsideTheImage)
{
    IncrementalBuffer buffer(12, 12);
    const ImageMetadata metadata(2, 2, 3, 24);
    ImageCanvas canvas(buffer, metadata);
    canvas.fill(Color(0.0f, 0.0f, 0.0f));
    // Palette colours are not clamped; bytes must saturate instead of wrapping.
    CoverageShape shape = oneRow(-1, {{-3, -3, 1.0f, 1.0f, 1}, {5, 5, 1.0f, 1.0f, 1}});
    shape.rows.push_back({{-3, -3, 1.0f, 1.0f, 1}, {5, 5, 1.0f, 1.0f, 1}});
    shape.rows.push_back({{0, 0, 1.0f, 1.0f, 0}});
    shape.rows.push_back({{0, 0, 1.0f, 1.0f, 0}});
    // Red 1.5 scales to 382, which would wrap to 126 in a byte, and the negative green must stop
    // at 0.
    canvas.draw(shape, Color(1.5f, -0.5f, 0.5f));
    EXPECT_EQ(pixel(buffer, 2, 0, 0), (Rgb{255, 0, 127}));
    EXPECT_EQ(pixel(buffer, 2, 1, 0), (Rgb{255, 0, 127}));
    EXPECT_EQ(pixel(buffer, 2, 0, 1), (Rgb{255, 0, 127}));
    EXPECT_EQ(pixel(buffer, 2, 1, 1), (Rgb{0, 0, 0}));
}

TEST(ImageCanvas, RefusesABufferSmallerThanTheImage)
{
    // One byte less than the 5 * 5 * 3 = 75 the image needs. The constructor has to refuse it,
    // before anything is drawn.
    IncrementalBuffer buffer(74, 74);
    const ImageMetadata metadata(5, 5, 3, 24);
    EXPECT_THROW(ImageCanvas(buffer, metadata), ZARV::SpaceException<std::uint64_t>);
}
