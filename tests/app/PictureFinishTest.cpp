// picture with a brand range whose beads carry finishes, run as a real process.
#include "app/commands/QuiltoSubcommand.h"
#include "tests/app/PictureRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace QuiltoTest;

namespace {

using PictureFinishTest = PictureRun;

// A sky fading to the horizon over a darker lake.
std::string lake()
{
    // Both parts scale y to a blend factor from 0 to 1: y = 0.3 gives 0.3 / 0.6 = 0.5 in the sky,
    // y = 0.8 gives 0.2 / 0.4 = 0.5 in the lake. At 60 by 40 the picture is wider than a square
    // board, which leaves empty rows.
    const PhotoLikePicture picture = PhotoLike::paint("lake", 60, 40, 7, [](double, double y) {
        if (y < 0.6)
            return PhotoLike::blend({0.35, 0.55, 0.85}, {0.78, 0.87, 0.96}, y / 0.6);
        return PhotoLike::blend({0.20, 0.35, 0.45}, {0.10, 0.22, 0.30}, (y - 0.6) / 0.4);
    });
    return ppm(rowsOf(picture));
}

// A drawing: black strokes on white paper.
std::string drawing()
{
    Rows rows(29, std::vector<std::uint8_t>(29 * 3, 255));
    // Draws a diagonal and a horizontal stroke through row 14. Starting at 3 and ending at 25
    // keeps a white margin of three pixels, so the corner cell checked later is paper.
    for (unsigned i = 3; i < 26; ++i)
        for (unsigned c = 0; c < 3; ++c) {
            rows[i][i * 3 + c] = 0;
            rows[14][i * 3 + c] = 0;
        }
    return ppm(rows);
}

Quilto::Palette hamaMidi()
{
    Quilto::Palette palette;
    // EXPECT, not ASSERT, because a fatal assertion returns without a value and cannot stand in a
    // function that returns a palette.
    EXPECT_TRUE(Quilto::QuiltoSubcommand::loadPalette("brands/hama-midi.txt", palette));
    return palette;
}

// The range as it was before its beads had finishes: every bead a plain colour.
std::string withoutFinishes()
{
    std::ostringstream text;
    text << std::ifstream(QUILTO_SOURCE_DIR "/resources/brands/hama-midi.txt", std::ios::binary).rdbuf();
    std::string lines;
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
        // A finish is a lower-case word in brackets at the end of the line.
        const std::size_t open = line.rfind(" [");
        // Tests run from left to right, so the offsets are used only once a bracket was found. The
        // first character after the bracket that is no lower-case letter must be the last one, and
        // at least one letter must lie between: " [glow]" is cut, while " []" and " [Glow]" stay.
        if (open != std::string::npos && line.back() == ']' &&
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz", open + 2) == line.size() - 1 && line.size() > open + 3)
            line.erase(open);
        lines += line + "\n";
    }
    return lines;
}

// Looks up the finish of each bead in a pattern. Blanks are not skipped, so it suits square boards
// and not hex rows. The palette must be the one with finishes, even for cells made from the
// stripped file, whose symbols are the same.
std::set<std::string> finishesIn(const std::string& cells, const Quilto::Palette& palette)
{
    std::set<std::string> finishes;
    for (const char c : cells)
        if (c != '.')
            finishes.insert(palette.finishOf(std::uint8_t(c)));
    return finishes;
}

} // namespace

TEST_F(PictureFinishTest, EffectBeadsOnlyWhenAskedFor)
{
    const Quilto::Palette hama = hamaMidi();
    writeFile(path("plain.txt"), withoutFinishes());
    const std::vector<std::string> board = {"--pegboard", "square", "29"};
    for (const auto& [name, picture] : {std::pair{"lake", lake()}, std::pair{"drawing", drawing()}}) {
        // The stripped range is the reference: it shows what matching by colour alone chooses when
        // no finish is known.
        ASSERT_EQ(run(picture, path("plain.txt"), board).exitCode, 0);
        const std::string plain = cells();
        // Matched as plain colours, glow, metal and clear beads take over.
        EXPECT_NE(finishesIn(plain, hama), std::set<std::string>{"solid"}) << name;

        ASSERT_EQ(run(picture, "brands/hama-midi.txt", board).exitCode, 0);
        const std::string solid = cells();
        // The same picture and range, with no --finish given, must use solid beads and no others.
        EXPECT_EQ(finishesIn(solid, hama), std::set<std::string>{"solid"}) << name;

        std::vector<std::string> all = board;
        all.insert(all.end(), {"--finish", "all"});
        ASSERT_EQ(run(picture, "brands/hama-midi.txt", all).exitCode, 0);
        // Asking for all finishes has to reproduce the reference exactly, so a finish decides
        // whether a bead may be used and does not change how its colour is matched.
        EXPECT_EQ(cells(), plain) << name;
    }
    // The drawing's paper in white, not in the pale glow bead.
    ASSERT_EQ(run(drawing(), "brands/hama-midi.txt", board).exitCode, 0);
    // The drawing is 29 by 29 pixels on a board of 29 pegs, so the first cell is a corner of the
    // paper. H01 is expected from the solid beads, H55 once finishes are unknown.
    EXPECT_EQ(cells()[0], char(hama.symbolsOfCode("H01")[0]));
    ASSERT_EQ(run(drawing(), path("plain.txt"), board).exitCode, 0);
    EXPECT_EQ(cells()[0], char(hama.symbolsOfCode("H55")[0]));
}

TEST_F(PictureFinishTest, ListsAndLimitsWorkWithinTheFinishesChosen)
{
    const Quilto::Palette hama = hamaMidi();
    const struct {
        std::vector<std::string> options;
        std::set<std::string> finishes;
    } cases[] = {
        {{"--max-colors", "8"}, {"solid"}},
        {{"--finish", "Translucent, neon"}, {"translucent", "neon"}},
        {{"--finish", "solid,glow", "--max-colors", "3"}, {"solid", "glow"}},
        {{"--finish", "all", "--only", "H01,H55,H08"}, {"solid", "glow"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = {"--pegboard", "square", "29"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const RunResult result = run(lake(), "brands/hama-midi.txt", options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string pattern = cells();
        // Checks that no finish outside the chosen ones appears. A chosen finish may be absent,
        // since the picture need not call for it.
        for (const std::string& finish : finishesIn(pattern, hama))
            EXPECT_TRUE(c.finishes.count(finish)) << c.options[1] << ": " << finish;
        // Applies to the first case alone; where --max-colors follows --finish, the number of
        // beads is not checked. Here the limit must be used in full, not merely respected.
        if (c.options[0] == "--max-colors") {
            std::set<char> symbols(pattern.begin(), pattern.end());
            // The rows above and below the picture stay empty.
            symbols.erase('.');
            EXPECT_EQ(symbols.size(), 8u);
        }
    }
}

// Solid is the default finish, so a range without solid beads is refused even with no options, and
// so is --only H55, a glow bead. The message says "bead chosen" when a list had already narrowed
// the range, which tells the two causes apart.
TEST_F(PictureFinishTest, RefusesFinishesThatLeaveNoBead)
{
    const std::string picture = ppm({{0, 0, 0, 255, 255, 255}});
    const struct {
        std::string palette;
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {"brands/hama-midi.txt",
         {"--finish", "shiny"},
         "--finish: shiny is not a finish; the finishes are solid, translucent, neon, glow, pearl, metallic, "
         "glitter, or all\n"},
        {"brands/artkal-s-effects.txt",
         {},
         "No bead of brands/artkal-s-effects.txt has the finish solid; --finish all takes every finish\n"},
        {"brands/hama-midi.txt",
         {"--only", "H55"},
         "No bead chosen of brands/hama-midi.txt has the finish solid; --finish all takes every finish\n"},
        {"palettes/hama.txt",
         {"--finish", "glow"},
         "No bead of palettes/hama.txt has the finish glow; --finish all takes every finish\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(picture, c.palette, c.options);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(std::ifstream(path("out.txt"))) << c.err;
    }
}
