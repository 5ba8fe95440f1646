// picture on rectangular designs: --pegboard square WxH and --boards CxR.
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

using PictureBoardsTest = PictureRun;

// Columns and rows of the written pattern's first layer.
std::pair<std::size_t, std::size_t> layerSize(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::size_t width = 0, height = 0;
    while (std::getline(in, line) && !line.empty()) {
        width = line.size();
        ++height;
    }
    return {width, height};
}

} // namespace

TEST_F(PictureBoardsTest, RectangularDesignsTakeTheirSize)
{
    // A wide picture: it fills the width of a wide design.
    const std::string picture = ppm(Rows(10, std::vector<std::uint8_t>(20 * 3, 200)));
    const struct {
        std::string palette;
        std::vector<std::string> options;
        std::size_t width, height;
    } cases[] = {
        {"brands/hama-midi.txt", {"--pegboard", "square", "58x29"}, 58, 29},
        {"brands/hama-midi.txt", {"--boards", "3x2"}, 87, 58},
        {"brands/hama-mini.txt", {"--boards", "1x1"}, 48, 48},
        // A palette without a board of its own takes the common one of 29.
        {"palettes/hama.txt", {"--boards", "2X1"}, 58, 29},
    };
    for (const auto& c : cases) {
        const RunResult result = run(picture, c.palette, c.options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(layerSize(path("out.txt")), std::make_pair(c.width, c.height)) << c.options[1];
        // 20 × 10 pixels fill a 2:1 design but for a row at its edge at most.
        if (c.width == 2 * c.height) {
            const std::string pattern = cells();
            EXPECT_LE(std::size_t(std::count(pattern.begin(), pattern.end(), '.')), c.width) << c.options[1];
        }
    }
}

TEST_F(PictureBoardsTest, RefusesWhatIsNoRectangularDesign)
{
    const std::string picture = ppm({{0, 0, 0, 255, 255, 255}});
    const struct {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--boards", "3"}, "--boards takes columns x rows of boards: --boards 3x2\n"},
        {{"--boards", "0x2"}, "--boards: from 1 x 1 boards to designs of 65536 pegs a side.\n"},
        {{"--boards", "2x2", "--pegboard", "square", "29"}, "--boards and --pegboard exclude each other.\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(picture, "brands/hama-midi.txt", c.options);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::ifstream(path("out.txt"))) << c.err;
    }
}
