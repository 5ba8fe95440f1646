// picture --only, --exclude and --max-colors run as a real process.
#include "app/commands/QuiltoSubcommand.h"
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

using namespace QuiltoTest;

namespace {

using PictureBeadChoiceTest = PictureRun;

// Gives the distinct beads of a pattern, so the size of the set is the number of colours used.
// Pegs without a bead must not count against a --max-colors limit, nor end up in a list given to
// --only.
std::set<char> symbolsIn(const std::string& cells)
{
    std::set<char> symbols(cells.begin(), cells.end());
    // Empty pegs and the gaps of hex rows.
    symbols.erase('.');
    symbols.erase(' ');
    return symbols;
}

// Joins symbols with commas in the form --only takes, in the order of the set: {b, a} gives "a,b".
// An empty set gives an empty list, which --only refuses.
std::string listOf(const std::set<char>& symbols)
{
    std::string list;
    for (char symbol : symbols)
        list += (list.empty() ? "" : ",") + std::string(1, symbol);
    return list;
}

// A line holds the symbol, red, green and blue from 0 to 1, then the code and the name. The tests
// tell codes from names by this: K01 selects a bead, Black does not.
const std::string named =
    "a 0 0 0 K01 Black\n"
    "b 1 1 1 W01 White\n"
    "c 1 0 0 R01 Red\n"
    "d 0 0 1 B01 Blue\n";

} // namespace

TEST_F(PictureBeadChoiceTest, OnlyAndExcludeTakeSymbolsAndCodes)
{
    // One row of four pixels, black, white, red and blue, so the four cells show in order which
    // bead each colour took.
    const std::string picture = ppm({{0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}});
    writeFile(path("named.txt"), named);
    const std::string palette = path("named.txt");
    struct Case {
        std::vector<std::string> options;
        // Expected cells follow from RGB distance: red is 1 from black and about 1.41 from white
        // or blue, so without c it becomes a. Blanks around entries and a trailing comma are
        // ignored, and --exclude removes a bead even if --only names it, there by code and here by
        // symbol.
        std::string cells;
    } cases[] = {
        {{}, "abcd"},
        // Red and blue are nearer black than white.
        {{"--only", "a,b"}, "abaa"},
        {{"--only", "K01,W01"}, "abaa"},
        {{"--only", " W01 , a,"}, "abaa"},
        {{"--exclude", "c"}, "abad"},
        {{"--exclude", "R01,d"}, "abaa"},
        {{"--only", "a,b,R01", "--exclude", "c"}, "abaa"},
        {{"--only", "d"}, "dddd"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(picture, palette, c.options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The first case has no options, so the label must not index into the empty list.
        EXPECT_EQ(cells(), c.cells) << (c.options.empty() ? "" : c.options[1]);
    }
}

// A code that several entries share, as a range that lists one colour in
// two finishes may, names every one of them.
TEST_F(PictureBeadChoiceTest, ACodeNamesEveryEntryThatHasIt)
{
    const std::string picture = ppm({{0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}});
    writeFile(path("shared.txt"), "a 0 0 0 K01 Black\nb 1 1 1 W01 White\nc 1 0 0 X Red\nd 0 0 1 X Blue\n");
    // With a, c and d left, white is about 1.73 from black but 1.41 from red and from blue.
    // Excluding X removes both c and d, so both of those pixels fall to black.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        // White is as near red as blue, and the smaller symbol wins.
        {{"--only", "K01,X"}, "accd"},
        {{"--exclude", "X"}, "abaa"},
    };
    for (const auto& [options, expected] : cases) {
        const RunResult result = run(picture, path("shared.txt"), options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(cells(), expected) << options[0];
    }
}

TEST_F(PictureBeadChoiceTest, RefusesListsThatNameNoBeadOrLeaveNone)
{
    const std::string picture = ppm({{0, 0, 0, 255, 255, 255}});
    writeFile(path("named.txt"), named);
    const std::string palette = path("named.txt");
    struct Case {
        std::string palette;
        std::vector<std::string> options;
        // The message names just the entry that matches nothing: H01 is accepted, so H99 alone is
        // reported. An empty --only is an error because it leaves no bead, and a with K01 cancels
        // out since both name the same entry.
        std::string err;
    } cases[] = {
        {"brands/hama-midi.txt",
         {"--only", "H01,H99"},
         "--only: H99 is not a symbol or code of brands/hama-midi.txt\n"},
        {palette, {"--exclude", "x"}, "--exclude: x is not a symbol or code of " + palette + "\n"},
        // A name is no code, and codes match whole.
        {palette, {"--only", "Black"}, "--only: Black is not a symbol or code of " + palette + "\n"},
        {palette, {"--only", "K0"}, "--only: K0 is not a symbol or code of " + palette + "\n"},
        {palette, {"--only", ""}, "--only leaves no colour of " + palette + "\n"},
        {palette, {"--exclude", "a,b,c,d"}, "--exclude leaves no colour of " + palette + "\n"},
        {palette, {"--only", "a", "--exclude", "K01"}, "--only and --exclude leave no colour of " + palette + "\n"},
        {palette, {"--max-colors", "0"}, "--max-colors: a pattern needs at least 1 colour.\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(picture, c.palette, c.options);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        // A refused run must leave no pattern behind. The check works across the loop because no
        // case in it is expected to write one.
        EXPECT_FALSE(std::ifstream(path("out.txt"))) << c.err;
    }
}

// Whatever way cells take beads, a limited palette gives what a palette
// file of just those beads gives, and --max-colors what --only of the beads
// it used gives.
TEST_F(PictureBeadChoiceTest, LimitsHoldInEveryWayOfSampling)
{
    const std::string picture = ppm(rowsOf(PhotoLike::saturated()));
    Quilto::Palette hama;
    // Loaded in the test process as well, to turn the code H01 into the symbol that appears in the
    // cells.
    ASSERT_TRUE(Quilto::QuiltoSubcommand::loadPalette("brands/hama-midi.txt", hama));
    // The beads a crafter owns: the range's own lines of them, the others deleted.
    const std::set<std::string> owned = {"H01", "H03", "H05", "H09", "H10", "H18", "H22", "H28"};
    std::istringstream range(runQuilto({"builtin", "brands/hama-midi.txt"}).out);
    std::string kept;
    for (std::string line; std::getline(range, line);) {
        // The symbol is skipped by position, not read as a field, so whatever character it is
        // cannot disturb the fields after it. A line needs at least one byte, since substr(1) of
        // an empty line throws.
        std::istringstream fields(line.substr(1));
        std::string red, green, blue, code;
        fields >> red >> green >> blue >> code;
        if (owned.count(code))
            kept += line + "\n";
    }
    // Confirms that the eight codes were found in the range. With fewer, the file and the --only
    // list below would describe different sets of beads.
    ASSERT_EQ(std::count(kept.begin(), kept.end(), '\n'), 8);
    writeFile(path("kept.txt"), kept);
    const std::vector<std::vector<std::string>> modes = {{},
                                                         {"--pegboard", "square", "20"},
                                                         {"--pegboard", "hex", "20"},
                                                         {"--sharp", "--pegboard", "square", "20"},
                                                         {"--dithering"},
                                                         {"--sharp", "--dithering", "--pegboard", "square", "20"},
                                                         {"--perceptual", "--pegboard", "square", "20"}};
    for (const std::vector<std::string>& mode : modes) {
        const std::string label = mode.empty() ? "plain" : mode[0] + (mode.size() > 1 ? " " + mode[1] : "");
        std::vector<std::string> only = mode;
        // These codes have to stay the same as those in owned, because the comparison rests on
        // both naming the same beads.
        only.insert(only.end(), {"--only", "H01,H03,H05,H09,H10,H18,H22,H28"});
        ASSERT_EQ(run(picture, "brands/hama-midi.txt", only).exitCode, 0) << label;
        const std::string listed = cells();
        // Beads of a file of their own with the components as the text gives them.
        ASSERT_EQ(run(picture, path("kept.txt"), mode).exitCode, 0) << label;
        // Cells can be compared directly because the kept lines retain their symbols from the
        // range.
        EXPECT_EQ(listed, cells()) << label;

        std::vector<std::string> limited = mode;
        limited.insert(limited.end(), {"--max-colors", "5", "--exclude", "H01"});
        ASSERT_EQ(run(picture, "brands/hama-midi.txt", limited).exitCode, 0) << label;
        const std::string chosen = cells();
        const std::set<char> used = symbolsIn(chosen);
        EXPECT_LE(used.size(), 5u) << label;
        // A lower bound too, so that a run that collapses to one or two beads does not pass as a
        // respected limit.
        EXPECT_GE(used.size(), 3u) << label;
        EXPECT_EQ(used.count(char(hama.symbolsOfCode("H01").at(0))), 0u) << label;
        std::vector<std::string> again = mode;
        // Runs again with just the beads the limit settled on. Equal cells mean that --max-colors
        // decides which beads are available and the mode then places them as usual, dithering
        // included. H01 needs no excluding here, as it is not among the used symbols.
        again.insert(again.end(), {"--only", listOf(used)});
        ASSERT_EQ(run(picture, "brands/hama-midi.txt", again).exitCode, 0) << label;
        EXPECT_EQ(cells(), chosen) << label;
    }
}

// Cell by cell, the beads --max-colors chooses fit the picture at least as
// well as the ones the unlimited pattern uses most, whatever the distance.
TEST_F(PictureBeadChoiceTest, MaxColorsBeatsTheMostUsedBeads)
{
    Quilto::Palette artkal;
    ASSERT_TRUE(Quilto::QuiltoSubcommand::loadPalette("brands/artkal-s.txt", artkal));
    // Pairs the options of a run with the same measure computed in the test. The weights in the
    // option text and in the vector must agree, or the sums below would judge the choice by a
    // distance the program did not use.
    struct Distance {
        std::vector<std::string> options;
        ZARV::ColorDistance distance;
    };
    const Distance distances[] = {
        {{}, ZARV::rgbDistance},
        {{"--hsv-weights", "1", "0.5", "2"}, ZARV::hsvDistance(ZARV::Vector<3, float>(1.0f, 0.5f, 2.0f))},
        {{"--perceptual"},
         [](const ZARV::Color& a, const ZARV::Color& b) { return float(ZARV::ciede2000(a.toLab(), b.toLab())); }}};
    for (const PhotoLikePicture& picture : photoLikePictures()) {
        const std::string file = ppm(rowsOf(picture));
        for (const Distance& d : distances) {
            const std::string label = picture.name + (d.options.empty() ? " rgb" : " " + d.options[0]);
            ASSERT_EQ(run(file, "brands/artkal-s.txt", d.options).exitCode, 0) << label;
            const std::string unlimited = cells();
            // Without a pegboard option there is one cell for each pixel, which lets index i
            // address both the pattern and the picture further down.
            ASSERT_EQ(unlimited.size(), std::size_t(picture.width) * picture.height);
            std::map<char, std::size_t> uses;
            for (char symbol : unlimited)
                ++uses[symbol];
            std::vector<std::pair<std::size_t, char>> ranked;
            for (const auto& [symbol, count] : uses)
                ranked.emplace_back(count, symbol);
            // Most used first, equal counts by symbol. The casts compare symbols as unsigned
            // bytes, since a plain char may be signed and would put those above 127 first.
            std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : std::uint8_t(a.second) < std::uint8_t(b.second);
            });
            // More than three beads in use means the limits 2 and 3 are really tested; 8 may be
            // skipped.
            ASSERT_GT(ranked.size(), 3u) << label;
            for (std::size_t count : {2u, 3u, 8u}) {
                // A limit above the beads used changes nothing.
                if (ranked.size() <= count)
                    continue;
                double mostUsed = 0.0, chosen = 0.0;
                std::vector<std::string> options = d.options;
                options.insert(options.end(), {"--max-colors", std::to_string(count)});
                ASSERT_EQ(run(file, "brands/artkal-s.txt", options).exitCode, 0) << label;
                const std::string limited = cells();
                ASSERT_EQ(limited.size(), unlimited.size());
                EXPECT_LE(symbolsIn(limited).size(), count) << label;
                for (std::size_t i = 0; i < limited.size(); ++i) {
                    const ZARV::Color colour = pixelColor(picture, i);
                    double nearest = std::numeric_limits<double>::infinity();
                    // The rival gets its best case: each pixel takes the nearest of the count most
                    // used beads. For the limited pattern, the bead actually written in the cell
                    // is measured.
                    for (std::size_t r = 0; r < count; ++r)
                        nearest = std::min(nearest,
                                           double(d.distance(artkal.colorOf(std::uint8_t(ranked[r].second)), colour)));
                    mostUsed += nearest;
                    chosen += d.distance(artkal.colorOf(std::uint8_t(limited[i])), colour);
                }
                // Float distances are added up over the whole picture, so a small relative excess
                // is allowed: a sum of 1000 may be exceeded by 0.01.
                EXPECT_LE(chosen, mostUsed * (1.0 + 1e-5)) << label << " " << count;
            }
        }
    }
}

// An empty --exclude is valid and removes nothing, unlike an empty --only. Together with a limit
// of 200 the pattern must come out the same, cell for cell.
TEST_F(PictureBeadChoiceTest, LimitsThatLeaveEveryUsedBeadChangeNothing)
{
    const std::string picture = ppm(rowsOf(PhotoLike::skin()));
    ASSERT_EQ(run(picture, "palettes/hama.txt", {"--pegboard", "square", "29"}).exitCode, 0);
    const std::string plain = cells();
    ASSERT_EQ(run(picture, "palettes/hama.txt", {"--pegboard", "square", "29", "--max-colors", "200", "--exclude", ""})
                  .exitCode,
              0);
    EXPECT_EQ(cells(), plain);
}
