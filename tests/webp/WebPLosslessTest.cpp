// Lossless pictures made by libwebp's encoder under options that exercise
// each transform, the colour cache, meta codes and backward references,
// decoded by our importer and held against libwebp's decode.
#include "tests/webp/WebPTestSupport.h"

#include <gtest/gtest.h>

using namespace WebPTest;

namespace {

void expectSameAsLibwebp(const std::string& file, const std::string& what, bool alpha)
{
    const Picture expected = decodeWithLibwebp(file);
    ASSERT_FALSE(expected.rgba.empty()) << what;
    const Decoded ours = decodeWithImporter(file);
    EXPECT_EQ(ours.channels, alpha ? 4u : 3u) << what;
    EXPECT_EQ(largestDifference(ours.picture, expected), 0) << what;
}

} // namespace

TEST(WebPLosslessTest, OddSizesFromOnePixel)
{
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1, 1}, {1, 7}, {7, 1}, {2, 3}, {17, 5}, {33, 65}, {129, 31}})
        for (const bool opaque : {true, false}) {
            const Picture picture = gradient(w, h, opaque);
            const std::string file = encodeLossless(picture);
            const std::string what = std::to_string(w) + " x " + std::to_string(h) + (opaque ? "" : " with alpha");
            expectSameAsLibwebp(file, what, !opaque);
            // With exact, even fully transparent pixels keep their colour.
            EXPECT_EQ(largestDifference(decodeWithImporter(file).picture, picture), 0) << what;
        }
}

TEST(WebPLosslessTest, EncoderOptionsExerciseEveryTransform)
{
    const struct {
        const char* name;
        LosslessOptions options;
    } cases[] = {
        {"fastest", {true, 0, 0, 100}},          {"default", {true, 4, 75, 100}},
        {"slowest", {true, 6, 100, 100}},        {"inexact", {false, 4, 75, 100}},
        {"near-lossless 60", {true, 4, 75, 60}}, {"near-lossless 0", {false, 6, 90, 0}},
        {"small effort", {true, 1, 20, 100}},
    };
    for (const auto& c : cases)
        for (const bool opaque : {true, false}) {
            const Picture picture = gradient(97, 61, opaque, 7);
            expectSameAsLibwebp(encodeLossless(picture, c.options), std::string(c.name) + (opaque ? "" : " alpha"),
                                !opaque);
        }
}

TEST(WebPLosslessTest, ColourTablesWithBundledIndices)
{
    // 2, 4 and 16 colours pack 8, 4 and 2 indices a pixel; 17 and more one.
    for (const int colors : {2, 3, 4, 11, 16, 17, 200})
        for (const int method : {0, 6}) {
            const Picture picture = fewColors(23, 19, colors);
            const std::string file = encodeLossless(picture, {true, method, 75, 100});
            const std::string what = std::to_string(colors) + " colours, method " + std::to_string(method);
            expectSameAsLibwebp(file, what, true);
            EXPECT_EQ(largestDifference(decodeWithImporter(file).picture, picture), 0) << what;
        }
}

// Pictures an exact predictor fits, so that the encoder picks the modes
// smooth pictures leave out: top-left for diagonal stripes, the mean of left
// and top-left for pixels made that way.
TEST(WebPLosslessTest, PredictorsForDiagonalPictures)
{
    for (const bool diagonal : {true, false}) {
        Picture p = gradient(64, 48, true);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t hash = std::uint32_t(x - y) * 2654435761u;
                std::uint8_t* q = p.at(x, y);
                for (int c = 0; c < 3; ++c)
                    q[c] = diagonal || x == 0 || y == 0 ? std::uint8_t(hash >> (8 * c + 3))
                                                        : std::uint8_t((p.at(x - 1, y)[c] + p.at(x - 1, y - 1)[c]) / 2);
            }
        for (const int method : {0, 3, 6})
            expectSameAsLibwebp(encodeLossless(p, {true, method, 100, 100}),
                                std::string(diagonal ? "diagonal" : "mean of left and top-left") + ", method " +
                                    std::to_string(method),
                                false);
    }
}

// Larger than the window of pixels the decoder keeps for backward
// references, and repeating with a period of 600 rows, so that copies
// reach far back across the window's moves.
TEST(WebPLosslessTest, PicturesLargerThanTheWindowOfReferences)
{
    const struct {
        const char* name;
        int width, height, colors;
    } cases[] = {{"noise repeating every 600 rows", 1200, 1300, 0}, {"16000 wide, four colours", 16000, 110, 4}};
    for (const auto& c : cases) {
        Picture p = c.colors ? fewColors(c.width, c.height, c.colors) : gradient(c.width, c.height, false, 5);
        for (int y = 600; y < p.height; ++y)
            std::copy(p.at(0, y - 600), p.at(0, y - 600) + 4 * p.width, p.at(0, y));
        expectSameAsLibwebp(encodeLossless(p, {true, 4, 90, 100}), c.name, true);
    }
}
