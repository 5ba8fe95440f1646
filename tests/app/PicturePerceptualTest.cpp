// picture --perceptual run as a real process.
#include "app/commands/QuiltoSubcommand.h"
#include "bead/Palette.h"
#include "framework/stream/CppInStream.h"
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace QuiltoTest;

namespace {

using PicturePerceptualTest = PictureRun;

} // namespace

// Each case runs twice on one picture and must change from all 'a' to all 'b' when --perceptual is
// added. In plain squared RGB the pixel (80, 20, 20) lies 40² + 20² + 20² = 2400 from 'a' but 60²
// = 3600 from 'b', so a path that ignored the option would keep giving 'a'.
TEST_F(PicturePerceptualTest, EveryWayOfChoosingBeadsUsesIt)
{
    // A dark red is nearer a dark grey than a red in RGB, but looks red.
    writeFile(path("palette.txt"), paletteText({{'a', 40, 40, 40}, {'b', 140, 20, 20}}));
    const std::vector<std::uint8_t> darkRed = {80, 20, 20};
    const std::string one = ppm({darkRed});
    const std::string nine = ppm(Rows(3, {80, 20, 20, 80, 20, 20, 80, 20, 20}));
    struct Case {
        // A reference, so the picture strings must outlive the cases.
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
        // Taken before the second run, since cells() is asked again for that run's beads.
        const std::string plain = cells();
        // The option count names the failing case: 0, 1, 3, 4 and 5 are all different.
        EXPECT_EQ(plain, std::string(plain.size(), 'a')) << c.options.size();
        std::vector<std::string> perceptual = c.options;
        perceptual.push_back("--perceptual");
        result = run(c.picture, path("palette.txt"), perceptual);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(cells(), std::string(plain.size(), 'b')) << c.options.size();
        // Without this, two empty patterns would pass both comparisons above.
        EXPECT_FALSE(plain.empty());
    }
}

TEST_F(PicturePerceptualTest, RefusedTogetherWithHsvWeights)
{
    const RunResult result =
        run(ppm({{80, 20, 20}}), "palettes/hama.txt", {"--perceptual", "--hsv-weights", "1", "1", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Perceptual color distance and HSV weights exclude each other.\n");
    // A refused run must leave no output file behind, so opening it has to fail.
    EXPECT_FALSE(std::ifstream(path("out.txt")));
}

TEST_F(PicturePerceptualTest, PhotoLikePicturesLookCloserWithEveryBuiltinPalette)
{
    for (const PhotoLikePicture& picture : photoLikePictures()) {
        const Rows rows = rowsOf(picture);
        for (const std::string& name : builtinPaletteNames) {
            Quilto::Palette palette;
            ASSERT_TRUE(Quilto::QuiltoSubcommand::loadPalette(name, palette)) << name;
            // Indexed by the perceptual flag: 0 is the plain run, 1 the perceptual one.
            double figure[2];
            for (unsigned perceptual = 0; perceptual < 2; ++perceptual) {
                const RunResult result =
                    run(ppm(rows), name,
                        perceptual ? std::vector<std::string>{"--perceptual"} : std::vector<std::string>{});
                ASSERT_EQ(result.exitCode, 0) << result.err;
                const std::string beads = cells();
                // One bead per pixel, so that beads and pixels can be paired for the mean.
                ASSERT_EQ(beads.size(), std::size_t(picture.width) * picture.height);
                figure[perceptual] = meanBeadDifference(picture, beads, palette);
            }
            EXPECT_LT(figure[1], figure[0]) << picture.name << " with " << name;
        }
    }
}

TEST_F(PicturePerceptualTest, ColoursOfTheirOwnCostAFewSearchesEach)
{
    // Every pixel a colour of its own, scattered over the RGB cube: weighing
    // the whole palette for each took over ten seconds.
    constexpr unsigned side = 768;
    Rows rows(side);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            // The unsigned product wraps at 32 bits and its upper 24 become the colour, so
            // neighbouring pixels land far apart: pixel 0 is black, pixel 1 is (158, 55, 121).
            const std::uint32_t colour = ((y * side + x) * 2654435761u) >> 8;
            rows[y].insert(rows[y].end(),
                           {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
        }
    const RunResult result = run(ppm(rows), "brands/artkal-s.txt", {"--perceptual"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_LT(result.cpuSeconds, 5.0);

    std::ifstream file(std::string(QUILTO_SOURCE_DIR) + "/resources/brands/artkal-s.txt", std::ios::binary);
    ZARV::CppInStream stream(file);
    Quilto::Palette palette;
    Quilto::readPalette(stream, palette);
    // A range's beads of other finishes than solid are left out unless asked for.
    Quilto::Palette solid;
    for (const std::uint8_t symbol : palette.definedSymbols())
        if (palette.finishOf(symbol) == "solid")
            solid.set(symbol, palette.colorOf(symbol));
    // Built only after the loop has filled the solid palette, because its colours must be those
    // that nearest() searches below.
    const ZARV::ciede2000Distance distance(solid.definedColors());
    const std::string found = cells();
    ASSERT_EQ(found.size(), std::size_t(side) * side);
    // A sample of about 6000 of the 589824 cells. Stepping by 97, which shares no factor with 768,
    // shifts the columns from row to row: cell 776 is row 1, column 8, so its bytes start at 24.
    for (std::size_t cell = 0; cell < found.size(); cell += 97) {
        const std::uint8_t* rgb = &rows[cell / side][cell % side * 3];
        const ZARV::Color colour(float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f);
        // The cast lets symbols above 127 compare equal where char is signed.
        ASSERT_EQ(std::uint8_t(found[cell]), solid.nearest(colour, distance)) << cell;
    }
}
