// picture --clean and --min-count, run as a real process on a noisy photo.
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

using PictureTidyTest = PictureRun;

// A colour ramp under heavy sensor noise: many beads with no neighbour of their colour.
std::string noisyPhoto()
{
    Rows rows(80, std::vector<std::uint8_t>(80 * 3));
    std::uint32_t seed = 11;
    for (unsigned y = 0; y < 80; ++y)
        for (unsigned x = 0; x < 80; ++x) {
            const int base[3] = {int(120 + x), int(90 + y), int(160 - x)};
            for (unsigned c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                rows[y][x * 3 + c] = std::uint8_t(std::clamp(base[c] + int((seed >> 16) % 121) - 60, 0, 255));
            }
        }
    return ppm(rows);
}

// Cells of a 58 × 58 pattern with no neighbour of their colour beside them.
unsigned singles(const std::string& cells)
{
    unsigned count = 0;
    for (unsigned y = 0; y < 58; ++y)
        for (unsigned x = 0; x < 58; ++x) {
            const char c = cells[y * 58 + x];
            const bool alone = (x == 0 || cells[y * 58 + x - 1] != c) && (x == 57 || cells[y * 58 + x + 1] != c) &&
                               (y == 0 || cells[(y - 1) * 58 + x] != c) && (y == 57 || cells[(y + 1) * 58 + x] != c);
            count += c != '.' && alone;
        }
    return count;
}

std::map<char, unsigned> counts(const std::string& cells)
{
    std::map<char, unsigned> used;
    for (const char c : cells)
        if (c != '.')
            ++used[c];
    return used;
}

} // namespace

TEST_F(PictureTidyTest, CleanLeavesNoSingleBeadAndMinCountNoRareColour)
{
    const std::vector<std::string> board = {"--pegboard", "square", "58"};
    ASSERT_EQ(run(noisyPhoto(), "brands/hama-midi.txt", board).exitCode, 0);
    const std::string plain = cells();
    ASSERT_EQ(plain.size(), 58u * 58u);
    const unsigned before = singles(plain);
    EXPECT_GT(before, 300u);

    std::vector<std::string> clean = board;
    clean.push_back("--clean");
    RunResult result = run(noisyPhoto(), "brands/hama-midi.txt", clean);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string cleaned = cells();
    EXPECT_EQ(singles(cleaned), 0u);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        changed += plain[i] != cleaned[i];
    EXPECT_EQ(result.err,
              "--clean: " + std::to_string(changed) + " single beads took the colour of their neighbours\n");

    std::vector<std::string> rare = board;
    rare.insert(rare.end(), {"--min-count", "20"});
    result = run(noisyPhoto(), "brands/hama-midi.txt", rare);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::map<char, unsigned> kept = counts(cells());
    unsigned droppedColours = 0, droppedCells = 0;
    for (const auto& [symbol, count] : counts(plain)) {
        if (count < 20) {
            ++droppedColours;
            droppedCells += count;
        }
    }
    ASSERT_GT(droppedColours, 0u);
    for (const auto& [symbol, count] : kept)
        EXPECT_GE(count, 20u) << symbol;
    EXPECT_EQ(kept.size(), counts(plain).size() - droppedColours);
    EXPECT_EQ(result.err, "--min-count: " + std::to_string(droppedColours) + " colours used fewer than 20 times gave " +
                              std::to_string(droppedCells) + " beads to the nearest colour kept\n");
}

TEST_F(PictureTidyTest, SmallCases)
{
    writeFile(path("bw.txt"), "a 0 0 0\nb 1 1 1\nc 1 0 0\n");
    // One red bead among white, and black used once: both give way.
    const std::string picture = ppm({{255, 255, 255, 255, 255, 255, 255, 255, 255},
                                     {255, 255, 255, 255, 0, 0, 255, 255, 255},
                                     {255, 255, 255, 255, 255, 255, 0, 0, 0}});
    RunResult result = run(picture, path("bw.txt"), {"--clean"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(cells(), "bbbbbbbbb");
    result = run(picture, path("bw.txt"), {"--min-count", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Black goes too, so red cannot go to it: white is all that is kept.
    EXPECT_EQ(cells(), "bbbbbbbbb");
    EXPECT_EQ(result.err, "--min-count: 2 colours used fewer than 2 times gave 2 beads to the nearest colour kept\n");
    // The most used colour stays, however high the count.
    ASSERT_EQ(run(picture, path("bw.txt"), {"--min-count", "100"}).exitCode, 0);
    EXPECT_EQ(cells(), "bbbbbbbbb");
    result = run(picture, path("bw.txt"), {"--clean", "--pegboard", "hex", "3"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "--clean: single beads are found on square patterns only.\n");
}

// A sprite scaled up k times comes out as the sprite itself, a pixel a peg.
TEST_F(PictureTidyTest, UpscaledSpritesComeOutPixelForPixel)
{
    writeFile(path("four.txt"), "k 0 0 0\nw 1 1 1\nr 1 0 0\nb 0 0 1\n");
    const std::uint8_t colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    const auto sprite = [&](unsigned k) {
        Rows rows(12 * k, std::vector<std::uint8_t>(16 * k * 3));
        for (unsigned y = 0; y < 12 * k; ++y)
            for (unsigned x = 0; x < 16 * k; ++x) {
                // Edges at odd pixels and runs of every length.
                const unsigned c = ((x / k) * (x / k) + 3 * (y / k) + (x / k) * (y / k) / 5) % 4;
                std::copy(colours[c], colours[c] + 3, rows[y].begin() + x * 3);
            }
        return ppm(rows);
    };
    const std::vector<std::string> options = {"--pegboard", "square", "29", "--sharp"};
    ASSERT_EQ(run(sprite(1), path("four.txt"), options).exitCode, 0);
    const std::string original = cells();
    ASSERT_EQ(std::count_if(original.begin(), original.end(), [](char c) { return c != '.'; }), 16 * 12);
    for (const unsigned k : {8u, 3u, 5u}) {
        const RunResult result = run(sprite(k), path("four.txt"), options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(cells(), original) << "scaled " << k << " times";
    }
    // A picture that is no upscaled sprite is sampled as before: a block of 2 broken by one pixel.
    std::string broken = sprite(2);
    broken[broken.size() - 3] = char(0x7F);
    ASSERT_EQ(run(broken, path("four.txt"), options).exitCode, 0);
    EXPECT_NE(cells(), original);
}
