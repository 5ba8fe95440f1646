// The picture command run as a real process on NetPBM pictures written by the
// tests. Expected patterns of the resampling and dithering cases come from an
// independent single-precision model of the command.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace QuiltoTest;

namespace {

// Drives the picture command as a separate process and compares the pattern text it writes, its
// exit code and its error output with exact expectations. Each test feeds picture bytes and
// palette text to run(), checks the exit code and then reads the result through pattern(); since
// both use the same out.txt, a pattern needed later has to be copied before the next run(). Many
// cases use a grey palette in which a grey value comes out as the character with that code, so 50
// is '2' and 90 is 'Z', and '.' marks an empty cell. The cases go from plain colour matching
// through boards, transparency and cropping to dithering and refused input.
class PictureTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the fixed file names used below never meet
    // files from another test.
    void SetUp() override { directory = makeTempDirectory(); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // Runs picture on the given files and returns the pattern text, or "" when none was written.
    RunResult run(const std::string& picture, const std::string& palette, std::vector<std::string> options = {})
    {
        // The name's extension chooses the importer.
        const std::string name = path(picture.rfind("\x89PNG", 0) == 0 ? "in.png" : "in.pgm");
        // The prefix test above sends PNG data to in.png; NetPBM data goes to in.pgm whether it is
        // grey or colour.
        writeFile(name, picture);
        writeFile(path("palette.txt"), palette);
        // Without this, a refused run would leave the pattern of the run before it in place, and
        // the checks that pattern() is "" would read that old text.
        std::remove(path("out.txt").c_str());
        std::vector<std::string> arguments = {"picture", name, path("palette.txt"), path("out.txt")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runQuilto(arguments);
    }

    // The temporary stream only probes whether the file can be opened, so a run that wrote nothing
    // compares equal to "" instead of reaching readFile.
    std::string pattern() const { return std::ifstream(path("out.txt")) ? readFile(path("out.txt")) : ""; }

    std::string directory;
};

// Reads grey values as character codes, which is how the grey palette names them: {50, 60, 70, 80,
// 90} becomes "2<FPZ".
std::string rowText(const std::vector<std::uint8_t>& row) { return std::string(row.begin(), row.end()); }

} // namespace

TEST_F(PictureTest, WithoutPegboardEachCellTakesItsOwnPixel)
{
    // All fifteen values differ, so a swapped row, column or single pixel would change the
    // expected text.
    const Rows rows = {{50, 60, 70, 80, 90}, {100, 110, 120, 55, 65}, {75, 85, 95, 105, 115}};
    const RunResult result = run(pgm(rows), greyPalette());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {rowText(rows[0]), rowText(rows[1]), rowText(rows[2])}));
}

TEST_F(PictureTest, WithoutPegboardEachPixelGetsItsNearestColour)
{
    const std::vector<PaletteEntry> palette = {{'k', 0, 0, 0},      {'w', 255, 255, 255}, {'r', 220, 20, 30},
                                               {'g', 30, 200, 40},  {'b', 20, 40, 210},   {'y', 240, 230, 20},
                                               {'o', 250, 130, 10}, {'p', 130, 40, 150}};
    // Pseudo-random pixels, each clearly nearer to one palette colour than to any other.
    Rows rows(6, std::vector<std::uint8_t>());
    // Filled in step with rows: a symbol is appended only when its pixel is, so both stay seven
    // entries wide.
    std::vector<std::string> expected(6);
    // A fixed seed gives the same pixels on every run, and unsigned arithmetic makes the overflow
    // in the generator wrap in a defined way.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7;) {
            std::uint8_t rgb[3];
            for (std::uint8_t& c : rgb) {
                seed = seed * 1103515245u + 12345u;
                // Bits 16 to 23 are taken because the low bits of a generator with a power-of-two
                // modulus repeat after very short periods.
                c = std::uint8_t(seed >> 16);
            }
            // Both start far above any possible distance, which is at most 3: three squared
            // differences of at most 1 each.
            double best = 1e9, second = 1e9;
            char symbol = 0;
            for (const PaletteEntry& e : palette) {
                const double d = std::pow(e.red / 255.0 - rgb[0] / 255.0, 2) +
                                 std::pow(e.green / 255.0 - rgb[1] / 255.0, 2) +
                                 std::pow(e.blue / 255.0 - rgb[2] / 255.0, 2);
                // The old best becomes the runner-up before it is overwritten. A distance equal to
                // the best falls to the second branch, which makes the gap 0 and gets the pixel
                // rejected below.
                if (d < best) {
                    second = best;
                    best = d;
                    symbol = e.symbol;
                } else if (d < second) {
                    second = d;
                }
            }
            // A pixel almost halfway between two colours could be decided by rounding, so it is
            // dropped. x is advanced only for accepted pixels and the seed has moved on, so the
            // same place is drawn again with new values.
            if (second - best < 1e-3)
                continue;
            rows[y].insert(rows[y].end(), rgb, rgb + 3);
            expected[y].push_back(symbol);
            ++x;
        }
    const RunResult result = run(ppm(rows), paletteText(palette));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", expected));
}

TEST_F(PictureTest, EqualDistancesGoToTheSmallerSymbol)
{
    // 51 / 255 is exactly halfway between 0 and 102 / 255; the file lists b first.
    const RunResult result = run(ppm({{51, 0, 0}}), paletteText({{'b', 0, 0, 0}, {'a', 102, 0, 0}}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Symbol order decides here, not file order: taking the first entry at the smallest distance
    // would give b.
    EXPECT_EQ(pattern(), patternText("square", {"a"}));
}

TEST_F(PictureTest, GreyAndRgbPicturesGiveTheSamePattern)
{
    // A 2 x 2 picture on a 4 x 4 board makes both runs go through resampling, not just through
    // colour matching.
    const Rows grey = {{60, 90}, {120, 70}};
    Rows rgb;
    for (const auto& row : grey) {
        rgb.emplace_back();
        for (std::uint8_t v : row)
            rgb.back().insert(rgb.back().end(), {v, v, v});
    }
    ASSERT_EQ(run(pgm(grey), greyPalette(), {"--pegboard", "square", "4"}).exitCode, 0);
    // Kept before the second run, which removes out.txt.
    const std::string fromGrey = pattern();
    ASSERT_EQ(run(ppm(rgb), greyPalette(), {"--pegboard", "square", "4"}).exitCode, 0);
    EXPECT_EQ(pattern(), fromGrey);
    // Two empty patterns would also compare equal, so this makes sure there was something to
    // compare.
    EXPECT_NE(fromGrey, "");
}

TEST_F(PictureTest, PegboardResamplingAndPlacement)
{
    // Builds a picture from a formula of column and row, counted from the top left. The formulas
    // below stay between 50 and 127, so the cast to a byte never wraps.
    auto grey = [](unsigned w, unsigned h, auto value) {
        Rows rows(h, std::vector<std::uint8_t>(w));
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                rows[y][x] = std::uint8_t(value(x, y));
        return rows;
    };
    // The expected lines follow the board type. Square boards have one symbol per column, hex rows
    // alternate symbols and spaces with every second row shifted by one place, and the circle of
    // size 3 has lines of 1, 6 and 12 cells.
    const struct {
        const char* name;
        Rows rows;
        const char* type;
        const char* size;
        std::vector<std::string> expected;
    } cases[] = {
        // Halving 4 x 4 once, then an identity bilinear step; cells between pixels blend.
        {"4x4 square 3",
         grey(4, 4, [](unsigned x, unsigned y) { return 50 + 17 * x + 5 * y; }),
         "square",
         "3",
         {"BIQ", "DLS", "GNV"}},
        // Halving to 4 x 3, bilinear to 3 x 2; the top pattern row lies beyond the picture.
        {"9x7 square 4",
         grey(9, 7, [](unsigned x, unsigned y) { return 50 + (x * 7 + y * 11) % 70; }),
         "square",
         "4",
         {"QZ__", "SX[\\", "]SOP", "...."}},
        {"8x6 hex 5",
         grey(8, 6, [](unsigned x, unsigned y) { return 50 + (x * 9 + y * 13) % 70; }),
         "hex",
         "5",
         {"J R Y ] Z ", " R W W U R", "Y X U O K ", " V N M M P", ". . . . . "}},
        {"5x5 circle 3",
         grey(5, 5, [](unsigned x, unsigned y) { return 50 + (x * 13 + y * 7) % 70; }),
         "circle",
         "3",
         {"Z", "g^YMMZ", "@<@LZitYThYJ"}},
        // Targets one pixel wide: a halving to a single sample, then a bilinear step to width 1.
        {"2x8 square 5",
         grey(2, 8, [](unsigned x, unsigned y) { return 50 + 9 * x + 7 * y; }),
         "square",
         "5",
         {"..??.", "..GG.", "..QQ.", "..ZZ.", "..bb."}},
        {"3x12 square 5",
         grey(3, 12, [](unsigned x, unsigned y) { return 50 + 11 * x + 5 * y; }),
         "square",
         "5",
         {"..??.", "..II.", "..UU.", "..aa.", "..ll."}},
    };
    // The case name goes into both messages, since all the cases fail on the same two lines.
    for (const auto& c : cases) {
        const RunResult result = run(pgm(c.rows), greyPalette(), {"--pegboard", c.type, c.size});
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(pattern(), patternText(c.type, c.expected)) << c.name;
    }
}

TEST_F(PictureTest, LargePictureOnSquarePegboard)
{
    // 1000 x 500 is resampled to 28 x 14; the 29 x 29 cells cover it, rows 7 to 20 fall on it.
    // A uniform picture stays uniform up to its last resampled row and column.
    const Rows rows(500, std::vector<std::uint8_t>(1000, 90));
    const RunResult result = run(pgm(rows), greyPalette(), {"--pegboard", "square", "29"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected;
    // Rows 7 to 20 are the 14 resampled rows, which leaves 7 empty rows above and 8 below. The
    // grey value 90 is the character 'Z'.
    for (int j = 0; j < 29; ++j)
        expected.push_back(std::string(29, j >= 7 && j <= 20 ? 'Z' : '.'));
    EXPECT_EQ(pattern(), patternText("square", expected));
}

TEST_F(PictureTest, DegeneratePegboardsAndPictures)
{
    // The centre value 90 is 'Z', which the single square and circle cells must show, while the
    // single hex cell is expected to show 80, 'P'.
    const Rows three = {{50, 60, 70}, {80, 90, 100}, {110, 120, 55}};
    const struct {
        const char* name;
        Rows rows;
        std::vector<std::string> options;
        // Whole file text and not a list of rows, so that the board of size 0 can be spelled out:
        // a type line and two more line ends, with no cells.
        std::string expected;
    } cases[] = {
        {"pegboard of size 0", three, {"--pegboard", "square", "0"}, "square\n\n\n"},
        // A single cell lies at the centre of the picture.
        {"pegboard of size 1", three, {"--pegboard", "square", "1"}, patternText("square", {"Z"})},
        {"circle of size 1", three, {"--pegboard", "circle", "1"}, patternText("circle", {"Z"})},
        {"hex of one row", three, {"--pegboard", "hex", "1"}, patternText("hex", {"P "})},
        {"one column without pegboard", {{50}, {60}, {70}}, {}, patternText("square", {"2", "<", "F"})},
        {"one row without pegboard", {{50, 60, 70}}, {}, patternText("square", {"2<F"})},
        {"one pixel on a pegboard", {{77}}, {"--pegboard", "square", "2"}, patternText("square", {"MM", "MM"})},
    };
    for (const auto& c : cases) {
        const RunResult result = run(pgm(c.rows), greyPalette(), c.options);
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(pattern(), c.expected) << c.name;
    }
}

TEST_F(PictureTest, UnknownPegboardTypeIsRefused)
{
    const RunResult result = run(pgm({{50}}), greyPalette(), {"--pegboard", "octagon", "3"});
    EXPECT_EQ(result.exitCode, 1);
    // The whole error output is compared, including the space before the line end, so any extra or
    // reworded output fails too.
    EXPECT_EQ(result.err, "Pegboard type octagon is not supported. \n");
    EXPECT_EQ(pattern(), "");
}

TEST_F(PictureTest, TransparentColourThreshold)
{
    // 0.95 * 255 = 242.25 floors to 242: 242 counts as white, 241 does not.
    const Rows rows = {{242, 242, 242, 241, 255, 255, 255, 255, 255, 0, 0, 0}};
    // The four pixels are (242, 242, 242), (241, 255, 255), white and black. The second has a
    // single component below the limit, which is enough to keep it, so every component has to
    // match.
    const std::string palette = paletteText({{'w', 255, 255, 255}, {'k', 0, 0, 0}});
    RunResult result = run(ppm(rows), palette, {"--transparent-color", "1", "1", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {".w.k"}));
    // Components are clamped; a threshold of 0 keeps only the exact colour.
    result = run(ppm(rows), palette, {"--transparent-color", "7", "2", "1.5", "--transparent-threshold", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The first pixel, 242 in each component, was empty under the default threshold and is now
    // kept as w; only pure white still matches.
    EXPECT_EQ(pattern(), patternText("square", {"ww.k"}));
}

TEST_F(PictureTest, TransparentPositionCountsStoredRows)
{
    // Stored row 0 is the bottom row of the file.
    const Rows rows = {{200, 0, 0, 0, 200, 0}, {0, 0, 200, 200, 0, 0}};
    const std::string palette = paletteText({{'r', 200, 0, 0}, {'g', 0, 200, 0}, {'b', 0, 0, 200}});
    // The bottom left pixel is blue, so only b disappears. Counting from the top would pick red
    // instead and empty both red cells, giving ".g" and "b.".
    RunResult result = run(ppm(rows), palette, {"--transparent-position", "0", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"rg", ".r"}));

    // A position outside the picture gives no criteria, which a transparency crop needs.
    result = run(ppm(rows), palette, {"--transparent-position", "2", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"rg", "br"}));
    // The picture has stored rows 0 and 1, so row 2 lies outside. The run before showed that this
    // alone is accepted; only together with the crop is it refused.
    result = run(ppm(rows), palette, {"--transparent-position", "0", "2", "--crop-transparent"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Transparency crop set without transparency criteria.\n");
    EXPECT_EQ(pattern(), "");
}

TEST_F(PictureTest, CropBoxIsMeasuredFromTheTop)
{
    const Rows rows = {{50, 51, 52, 53}, {60, 61, 62, 63}, {70, 71, 72, 73}};
    // The arguments are x, y, width and height, so this keeps columns 1 and 2 of file rows 1 and
    // 2: 61, 62, 71 and 72. Measured from the bottom, the same box would give "34" and "=>".
    RunResult result = run(pgm(rows), greyPalette(), {"--crop", "1", "1", "2", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"=>", "GH"}));
    // A box of exactly the picture's size is the largest one accepted; the next test goes one step
    // beyond it.
    result = run(pgm(rows), greyPalette(), {"--crop", "0", "0", "4", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"2345", "<=>?", "FGHI"}));
}

TEST_F(PictureTest, CropOutsideThePictureIsABoundError)
{
    const Rows rows = {{50, 51, 52, 53}, {60, 61, 62, 63}, {70, 71, 72, 73}};
    // The numbers follow from the 4 x 3 picture. Vertically the box is turned to count from the
    // bottom, so y = 1 with height 3 starts at 3 - 1 - 3 = -1, below 0. Horizontally x may be at
    // most 4 minus the width, so x = 2 with width 3 is reported against a bound of 1.
    const struct {
        std::vector<std::string> crop;
        std::string message;
    } cases[] = {
        {{"0", "1", "4", "3"}, "Value (-1) out of bound (0). "},
        {{"1", "0", "4", "3"}, "Value (1) out of bound (0). "},
        {{"2", "0", "3", "1"}, "Value (2) out of bound (1). "},
        {{"0", "0", "1", "4"}, "Value (-1) out of bound (0). "},
        {{"0", "3", "1", "1"}, "Value (-1) out of bound (0). "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = {"--crop"};
        options.insert(options.end(), c.crop.begin(), c.crop.end());
        const RunResult result = run(pgm(rows), greyPalette(), options);
        EXPECT_EQ(result.exitCode, 1);
        // Searched for and not compared whole, so the test depends on the exception type and its
        // values but not on the text around them.
        EXPECT_NE(result.err.find("BoundException<int>: " + c.message), std::string::npos) << result.err;
        EXPECT_EQ(pattern(), "");
    }
}

TEST_F(PictureTest, CropTransparentKeepsTheBoundingBox)
{
    // White everywhere except at column 1, row 1 and column 3, row 3. The box around these two is
    // 3 x 3, and the white pixels inside it stay as empty cells.
    Rows rows(6, std::vector<std::uint8_t>(5, 255));
    rows[1][1] = 60;
    rows[3][3] = 70;
    const RunResult result =
        run(pgm(rows), greyPalette(), {"--transparent-color", "1", "1", "1", "--crop-transparent"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"<..", "...", "..F"}));
}

TEST_F(PictureTest, CropTransparentOfOnlyTransparentPixelsKeepsThePicture)
{
    // Both pixels match the transparent colour, so there is no opaque pixel to put a box around.
    // The pattern keeps its width of two, with both cells empty.
    const RunResult result =
        run(pgm({{255, 255}}), greyPalette(), {"--transparent-color", "1", "1", "1", "--crop-transparent"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {".."}));
}

TEST_F(PictureTest, HsvWeightsMatchByHue)
{
    // By RGB this dark green is nearer to the dark blue: the squared distance is 2 * (77/255)^2,
    // about 0.18, against (178/255)^2, about 0.49, to the bright green. With hue alone weighted,
    // the bright green matches exactly.
    const Rows rows = {{0, 77, 0}};
    const std::string palette = paletteText({{'g', 0, 255, 0}, {'u', 0, 0, 77}});
    ASSERT_EQ(run(ppm(rows), palette).exitCode, 0);
    EXPECT_EQ(pattern(), patternText("square", {"u"}));
    ASSERT_EQ(run(ppm(rows), palette, {"--hsv-weights", "1", "0", "0"}).exitCode, 0);
    EXPECT_EQ(pattern(), patternText("square", {"g"}));
}

TEST_F(PictureTest, DitheringDiffusesTheError)
{
    // 128 is just above half of 255, so the first cell turns white. The error it leaves darkens
    // its neighbours, which then turn black, and so the checkerboard arises.
    const std::string blackWhite = paletteText({{'0', 0, 0, 0}, {'1', 255, 255, 255}});
    RunResult result = run(pgm({{128, 128, 128, 128}, {128, 128, 128, 128}}), blackWhite, {"--dithering"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"1010", "0101"}));

    // A picture made only of palette colours leaves no error to pass on, so no cell may change.
    result = run(pgm({{255, 255, 255}, {255, 255, 255}}), blackWhite, {"--dithering"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"111", "111"}));

    // The three channels grow at different rates and wrap at 256, so each carries its own error
    // and mixing them up would change the pattern.
    Rows rows(4);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x)
            rows[y].insert(rows[y].end(), {std::uint8_t((x * 37 + y * 11) % 256), std::uint8_t((x * 53 + y * 29) % 256),
                                           std::uint8_t((x * 17 + y * 71) % 256)});
    const std::string four =
        paletteText({{'k', 0, 0, 0}, {'w', 255, 255, 255}, {'r', 200, 30, 30}, {'b', 20, 40, 180}});
    result = run(ppm(rows), four, {"--dithering"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"kkrbrr", "kbbwwr", "bbwbrw", "bwbwkr"}));
}

TEST_F(PictureTest, DitheringOnABoardFillsTheCellsSamplingFills)
{
    const std::string blackWhite = paletteText({{'0', 0, 0, 0}, {'1', 255, 255, 255}});
    struct Case {
        unsigned width, height, board;
    };
    // A wide, a tall and a square picture larger than their boards, and one with fewer pixels than
    // the board has pegs each way.
    for (const Case c : {Case{300, 210, 29}, Case{21, 30, 17}, Case{40, 40, 8}, Case{7, 3, 12}}) {
        Rows rows(c.height);
        // A ramp from left to right, shifted by 97 from row to row, so that dark and light areas
        // both occur.
        for (unsigned y = 0; y < c.height; ++y)
            for (unsigned x = 0; x < c.width; ++x)
                rows[y].push_back(std::uint8_t((x * 255 / c.width + y * 97) % 256));
        const std::vector<std::string> board = {"--pegboard", "square", std::to_string(c.board)};
        // The plain run is the reference: whichever cells it leaves empty, the dithered run must
        // leave empty too.
        ASSERT_EQ(run(pgm(rows), blackWhite, board).exitCode, 0);
        const std::string sampled = pattern();
        std::vector<std::string> options = board;
        options.push_back("--dithering");
        const RunResult result = run(pgm(rows), blackWhite, options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string dithered = pattern();
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The loop below indexes both texts with the same position, so their lengths must agree
        // before it starts.
        ASSERT_EQ(dithered.size(), sampled.size()) << where;
        // One line end per row plus three more, the same three that make up the whole text of a
        // board of size 0. A board of 29 gives 32.
        EXPECT_EQ(std::count(dithered.begin(), dithered.end(), '\n'), c.board + 3) << where;
        // Only emptiness is compared, because dithering may well choose a different colour for a
        // filled cell.
        for (std::size_t i = 0; i < sampled.size(); ++i)
            ASSERT_EQ(sampled[i] == '.', dithered[i] == '.') << where << " at byte " << i;
        // Two completely empty boards would pass the loop, so at least one filled cell is
        // required.
        EXPECT_NE(dithered.find_first_of("01"), std::string::npos) << where;
    }

    // Mid grey dithers to a checkerboard that starts on the block's first cell.
    const RunResult result =
        run(pgm(Rows(2, std::vector<std::uint8_t>(4, 128))), blackWhite, {"--dithering", "--pegboard", "square", "5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The 4 x 2 picture spans all five columns but only two rows, leaving one empty row above and
    // two below.
    EXPECT_EQ(pattern(), patternText("square", {".....", "10101", "01010", ".....", "....."}));
}

TEST_F(PictureTest, DitheringOnlyOnSquarePegboards)
{
    // The picture and palette are usable, so the board type is the only ground for refusal. Runs
    // without a pegboard write square patterns, which is why they may dither.
    const RunResult result = run(pgm({{128, 128}}), greyPalette(), {"--dithering", "--pegboard", "circle", "5"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Dithering is only supported for square patterns. \n");
    EXPECT_EQ(pattern(), "");
}

TEST_F(PictureTest, UnloadableInputs)
{
    // runQuilto is called directly because run() would create both the picture and the palette.
    // The palette named here can be loaded, so the error can only come from the missing picture.
    RunResult result = runQuilto({"picture", path("missing.ppm"), "palettes/hama.txt", path("out.txt")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open " + path("missing.ppm") + ": there is no such file\n");
    writeFile(path("in.ppm"), ppm({{1, 2, 3}}));
    // Now the picture exists and only the palette is missing, so the message must name the other
    // path.
    result = runQuilto({"picture", path("in.ppm"), path("missing.txt"), path("out.txt")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open " + path("missing.txt") + ": there is no such file\n");
    EXPECT_EQ(pattern(), "");
}

TEST_F(PictureTest, BuiltinPaletteByName)
{
    // Pure white is the first entry of the built-in Hama palette.
    writeFile(path("in.ppm"), ppm({{255, 255, 255}}));
    // The palette is given without the test's folder in front, and no such file is written here.
    // run() is of no use for this, as it passes its own palette.txt.
    const RunResult result = runQuilto({"picture", path("in.ppm"), "palettes/hama.txt", path("out.txt")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pattern(), patternText("square", {"0"}));
}

TEST_F(PictureTest, PaletteWithoutColoursIsRefused)
{
    // The palette file exists but is empty, which is reported differently from a missing file and
    // names the palette's path.
    const RunResult result = run(pgm({{50, 60}}), "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "palette " + path("palette.txt") + " defines no colours\n");
    EXPECT_EQ(pattern(), "");
}

TEST_F(PictureTest, TransparentAlpha)
{
    // Grey with alpha: 127 is transparent, 128 is not.
    const Rows greyAlpha = {{60, 0, 61, 127, 62, 128, 63, 255}, {70, 255, 71, 255, 72, 10, 73, 255}};
    // Red, green, blue and alpha; the first two pixels are white.
    const Rows rgba = {{255, 255, 255, 255, 255, 255, 255, 0, 80, 80, 80, 255, 90, 90, 90, 100}};
    // With both criteria on the rgba picture, the first pixel goes by its colour, the second by
    // either, and the last by its alpha of 100, leaving only grey 80, 'P'. With alpha alone the
    // opaque white stays, shown as '~'. The crop case keeps the middle column, the only opaque
    // one.
    const struct {
        const char* name;
        std::string picture;
        std::vector<std::string> options;
        std::vector<std::string> expected;
    } cases[] = {
        {"grey alpha", pngWithAlpha(greyAlpha, 2), {"--transparent-alpha"}, {"..>?", "FG.I"}},
        {"without the flag", pngWithAlpha(greyAlpha, 2), {}, {"<=>?", "FGHI"}},
        {"alongside a colour",
         pngWithAlpha(rgba, 4),
         {"--transparent-alpha", "--transparent-color", "1", "1", "1"},
         {"..P."}},
        {"rgba", pngWithAlpha(rgba, 4), {"--transparent-alpha"}, {"~.P."}},
        {"no alpha channel", pgm({{60, 61}}), {"--transparent-alpha"}, {"<="}},
        {"crop to the opaque",
         pngWithAlpha({{60, 0, 61, 255, 62, 0}, {63, 0, 64, 255, 65, 0}}, 2),
         {"--transparent-alpha", "--crop-transparent"},
         {"=", "@"}},
        // The flag is a criterion, but an opaque picture has nothing to crop.
        {"crop without alpha", pgm({{60, 61}}), {"--transparent-alpha", "--crop-transparent"}, {"<="}},
        // Halved to alpha 0, 15, 175, 255 (grey -, -, 80, 90); the cells blend between those columns.
        {"on a pegboard",
         pngWithAlpha(Rows(8, {60, 0, 60, 0, 60, 0, 60, 0, 90, 255, 90, 255, 90, 255, 90, 255}), 2),
         {"--transparent-alpha", "--pegboard", "square", "5"},
         {"...RZ", "...RZ", "...RZ", "...RZ", "...RZ"}},
        // Sharp cells that take one pixel each, sampled or dithered.
        {"sharp",
         pngWithAlpha(greyAlpha, 2),
         {"--transparent-alpha", "--pegboard", "square", "4", "--sharp"},
         {"....", "..>?", "FG.I", "...."}},
        {"sharp dithering",
         pngWithAlpha(greyAlpha, 2),
         {"--transparent-alpha", "--pegboard", "square", "4", "--sharp", "--dithering"},
         {"....", "..>?", "FG.I", "...."}},
    };
    // The cases share the grey palette, whose colours the sharp cells hit exactly. Dithering
    // therefore has no error to spread, and the two sharp cases expect the same pattern.
    for (const auto& c : cases) {
        const RunResult result = run(c.picture, greyPalette(), c.options);
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(pattern(), patternText("square", c.expected)) << c.name;
    }
}

TEST_F(PictureTest, DitheringLeavesAlphaHolesEmptyAndDropsTheirError)
{
    // Every pixel 128 over black and white; the second pixel of the top row is a hole.
    const Rows rows = {{128, 255, 128, 0, 128, 255, 128, 255}, {128, 255, 128, 255, 128, 255, 128, 255}};
    // The same grey without a hole gives "1010" over "0101" in the plain dithering test, so the
    // hole's own cell is the only one that may differ.
    const RunResult result = run(pngWithAlpha(rows, 2), paletteText({{'0', 0, 0, 0}, {'1', 255, 255, 255}}),
                                 {"--transparent-alpha", "--dithering"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Had the hole passed its error on, the third pixel would turn black.
    EXPECT_EQ(pattern(), patternText("square", {"1.10", "0101"}));
}
