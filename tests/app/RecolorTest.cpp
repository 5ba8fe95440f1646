// recolor run as a real process: beads swapped by symbol and by code.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

// Checks the recolor command by its exit code, its message on stderr and the file it writes. SetUp
// puts a four-colour palette and a two-layer pattern into a temporary directory, recolor() runs
// the program there with one --replace value, and the tests go through tables of such values.
// Output goes to a separate out.txt, so each case starts from the same pattern.
class RecolorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        writeFile(directory + "/pal.txt", "a 0 0 0 K01 Black\nb 1 1 1 W01 White\nc 1 0 0 R01 Red\n= 0 0 1 B01 Blue\n");
        writeFile(directory + "/in.txt", "square\n\nabc\nc.a\n\nbb.\n...\n\n");
    }

    RunResult recolor(const std::string& replace) const
    {
        // An out.txt left by the case before could pass for this run's output, and would fail the
        // check that a refused swap writes nothing.
        std::remove((directory + "/out.txt").c_str());
        return runQuilto({"recolor", "pal.txt", "in.txt", "out.txt", "--replace", replace}, directory);
    }

    std::string directory;
};

} // namespace

TEST_F(RecolorTest, SwapsBySymbolAndByCodeInEveryLayer)
{
    // The counts cover both layers: the pattern holds two a, two c and three b, so swapping all
    // three symbols reports 2 + 2 + 3 = 7 beads.
    const struct {
        std::string replace, pattern, err;
    } cases[] = {
        {"a=c", "square\n\ncbc\nc.c\n\nbb.\n...\n\n", "recolor: 2 beads swapped\n"},
        {"W01=R01", "square\n\nacc\nc.a\n\ncc.\n...\n\n", "recolor: 3 beads swapped\n"},
        // Swaps happen at once: black and red change places; "=" is a symbol too.
        {"a=c,R01=a,b==", "square\n\nc=a\na.c\n\n==.\n...\n\n", "recolor: 7 beads swapped\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = recolor(c.replace);
        EXPECT_EQ(result.exitCode, 0) << c.replace << ": " << result.err;
        EXPECT_EQ(result.err, c.err) << c.replace;
        EXPECT_EQ(readFile(directory + "/out.txt"), c.pattern) << c.replace;
    }
}

TEST_F(RecolorTest, RefusesATargetOutsideThePalette)
{
    // An unknown target, an unknown source and a value lacking one side of the swap are told apart
    // by their messages.
    const struct {
        std::string replace, err;
    } cases[] = {
        {"a=x", "--replace: x is not a symbol or code of pal.txt; a bead can only become one of the palette's\n"},
        {"a=G01", "--replace: G01 is not a symbol or code of pal.txt; a bead can only become one of the palette's\n"},
        {"X01=a", "--replace: X01 is not a symbol or code of pal.txt\n"},
        {"ab", "--replace: ab is no swap; write it as A=B, a symbol or code for another\n"},
        {"a=", "--replace: a= is no swap; write it as A=B, a symbol or code for another\n"},
    };
    for (const auto& c : cases) {
        const RunResult result = recolor(c.replace);
        EXPECT_EQ(result.exitCode, 1) << c.replace;
        EXPECT_EQ(result.err, c.err) << c.replace;
        EXPECT_FALSE(std::ifstream(directory + "/out.txt")) << c.replace;
    }
}
