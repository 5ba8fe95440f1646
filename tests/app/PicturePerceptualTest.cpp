// picture --perceptual run as a real process.
#include "app/commands/QuiltoSubcommand.h"
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QuiltoTest;

namespace {

using PicturePerceptualTest = PictureRun;

} // namespace

TEST_F(PicturePerceptualTest, EveryWayOfChoosingBeadsUsesIt)
{
    // A dark red is nearer a dark grey than a red in RGB, but looks red.
    writeFile(path("palette.txt"), paletteText({{'a', 40, 40, 40}, {'b', 140, 20, 20}}));
    const std::vector<std::uint8_t> darkRed = {80, 20, 20};
    const std::string one = ppm({darkRed});
    const std::string nine = ppm(Rows(3, {80, 20, 20, 80, 20, 20, 80, 20, 20}));
    struct Case {
        const std::string& picture;
        std::vector<std::string> options;
    };
    const Case cases[] = {{one, {}},
                          {one, {"--dithering"}},
                          {nine, {"--pegboard", "square", "3"}},
                          {nine, {"--sharp", "--pegboard", "square", "3"}},
                          {one, {"--sharp", "--dithering", "--pegboard", "square", "1"}}};
    for (const Case& c : cases) {
        RunResult result = run(c.picture, path("palette.txt"), c.options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string plain = cells();
        EXPECT_EQ(plain, std::string(plain.size(), 'a')) << c.options.size();
        std::vector<std::string> perceptual = c.options;
        perceptual.push_back("--perceptual");
        result = run(c.picture, path("palette.txt"), perceptual);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(cells(), std::string(plain.size(), 'b')) << c.options.size();
        EXPECT_FALSE(plain.empty());
    }
}

TEST_F(PicturePerceptualTest, RefusedTogetherWithHsvWeights)
{
    const RunResult result =
        run(ppm({{80, 20, 20}}), "palettes/hama.txt", {"--perceptual", "--hsv-weights", "1", "1", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Perceptual color distance and HSV weights exclude each other.\n");
    EXPECT_FALSE(std::ifstream(path("out.txt")));
}

TEST_F(PicturePerceptualTest, PhotoLikePicturesLookCloserWithEveryBuiltinPalette)
{
    for (const PhotoLikePicture& picture : photoLikePictures()) {
        const Rows rows = rowsOf(picture);
        for (const std::string& name : builtinPaletteNames) {
            Quilto::Palette palette;
            ASSERT_TRUE(Quilto::QuiltoSubcommand::loadPalette(name, palette)) << name;
            double figure[2];
            for (unsigned perceptual = 0; perceptual < 2; ++perceptual) {
                const RunResult result =
                    run(ppm(rows), name,
                        perceptual ? std::vector<std::string>{"--perceptual"} : std::vector<std::string>{});
                ASSERT_EQ(result.exitCode, 0) << result.err;
                const std::string beads = cells();
                ASSERT_EQ(beads.size(), std::size_t(picture.width) * picture.height);
                figure[perceptual] = meanBeadDifference(picture, beads, palette);
            }
            EXPECT_LT(figure[1], figure[0]) << picture.name << " with " << name;
        }
    }
}
