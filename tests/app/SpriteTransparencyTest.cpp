// A pixel-art sprite with a transparent background and a black outline, as
// editors and PNG optimizers save it: the picture's own alpha, not a colour
// key, tells the background from the outline.
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

constexpr uint32_t width = 48, height = 40;

// Palette indices: 0 background (black, transparent), 1 outline black, then
// red, yellow, white and blue.
enum Ink : uint8_t { Background, Outline, Red, Yellow, White, Blue };
const uint8_t inks[6][3] = {{0, 0, 0}, {0, 0, 0}, {200, 30, 40}, {240, 200, 0}, {255, 255, 255}, {30, 60, 140}};

// A filled oval of red with a one-pixel black outline, eyes and a belt.
Ink inkAt(uint32_t x, uint32_t y)
{
    const auto inside = [](float dx, float dy, float rx, float ry) {
        return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0f;
    };
    const float dx = float(x) - 23.5f, dy = float(y) - 19.5f;
    if (!inside(dx, dy, 20.0f, 16.0f))
        return Background;
    if (!inside(dx, dy, 19.0f, 15.0f))
        return Outline;
    if (y >= 24 && y < 27)
        return Blue;
    if (y >= 12 && y < 16 && ((x >= 14 && x < 18) || (x >= 30 && x < 34)))
        return x % 4 == 1 ? Outline : White;
    return y < 8 ? Yellow : Red;
}

PNGTest::Bytes rgbaSprite()
{
    PNGTest::Picture picture{width, height, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    for (uint32_t y = 0; y < height; ++y) {
        PNGTest::Bytes row;
        for (uint32_t x = 0; x < width; ++x) {
            const Ink ink = inkAt(x, y);
            row.insert(row.end(), {inks[ink][0], inks[ink][1], inks[ink][2], uint8_t(ink == Background ? 0 : 255)});
        }
        picture.rows.push_back(row);
    }
    return PNGTest::writeWithLibpng(picture);
}

// What an optimizer makes of it: four bits per pixel, one transparent entry.
PNGTest::Bytes paletteSprite()
{
    PNGTest::Picture picture{width, height, PNG_COLOR_TYPE_PALETTE, 4, {}, {}, {0}};
    for (const auto& ink : inks)
        picture.palette.insert(picture.palette.end(), {ink[0], ink[1], ink[2]});
    for (uint32_t y = 0; y < height; ++y) {
        PNGTest::Bytes row((width + 1) / 2);
        for (uint32_t x = 0; x < width; ++x)
            row[x / 2] |= uint8_t(inkAt(x, y) << (x % 2 ? 0 : 4));
        picture.rows.push_back(row);
    }
    return PNGTest::writeWithLibpng(picture);
}

// The pattern's rows, top row first.
std::vector<std::string> patternRows(const std::string& directory, const std::string& picture,
                                     const std::vector<std::string>& options)
{
    std::vector<std::string> arguments = {"picture", picture, "palettes/hama.txt", "p.txt"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const RunResult result = runQuilto(arguments, directory);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string text = readFile(directory + "/p.txt");
    std::vector<std::string> rows;
    for (size_t at = text.find("\n\n") + 2, end; (end = text.find('\n', at)) != std::string::npos && end > at;
         at = end + 1)
        rows.push_back(text.substr(at, end - at));
    return rows;
}

} // namespace

TEST(SpriteTransparency, AlphaEmptiesTheBackgroundAndKeepsTheBlackOutline)
{
    const std::string directory = makeTempDirectory();
    const PNGTest::Bytes rgba = rgbaSprite(), palette = paletteSprite();
    ASSERT_FALSE(rgba.empty());
    ASSERT_FALSE(palette.empty());
    writeFile(directory + "/rgba.png", std::string(rgba.begin(), rgba.end()));
    writeFile(directory + "/palette.png", std::string(palette.begin(), palette.end()));

    const std::vector<std::string> fromRgba = patternRows(directory, "rgba.png", {"--transparent-alpha"});
    EXPECT_EQ(patternRows(directory, "palette.png", {"--transparent-alpha"}), fromRgba);
    ASSERT_EQ(fromRgba.size(), height);
    unsigned outline = 0;
    for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(fromRgba[y].size(), width);
        for (uint32_t x = 0; x < width; ++x) {
            const Ink ink = inkAt(x, y);
            if (ink == Background) {
                EXPECT_EQ(fromRgba[y][x], '.') << x << ", " << y;
            } else if (ink == Outline) {
                ++outline;
                EXPECT_EQ(fromRgba[y][x], 'd') << x << ", " << y; // Hama's black
            } else {
                EXPECT_NE(fromRgba[y][x], '.') << x << ", " << y;
            }
        }
    }
    EXPECT_GT(outline, 100u);

    // The colour key the background hides under takes the outline with it.
    const std::vector<std::string> byPosition =
        patternRows(directory, "rgba.png", {"--transparent-position", "0", "0"});
    ASSERT_EQ(byPosition.size(), height);
    EXPECT_EQ(byPosition[20][4], '.');
    EXPECT_EQ(fromRgba[20][4], 'd');
}
