// The palette command run as a real process.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

using namespace QuiltoTest;

namespace {

// The picture stays in the directory under the given name, so a later command can read it again.
// Both paths are passed whole, so the run needs no working directory.
RunResult paletteOf(const std::string& picture, const std::string& directory, const std::string& name = "in.ppm")
{
    writeFile(directory + "/" + name, picture);
    // Without this, a failed second run would leave the first run's palette in out.txt to be read
    // as its own.
    std::remove((directory + "/out.txt").c_str());
    return runQuilto({"palette", directory + "/" + name, directory + "/out.txt"});
}

} // namespace

TEST(PaletteCommandTest, SymbolsFollowTheWalkFromTheTopRow)
{
    const std::string directory = makeTempDirectory();
    // File rows top first: blue, red above red, green; the top row is visited first.
    RunResult result = paletteOf(ppm({{0, 0, 255, 255, 0, 0}, {255, 0, 0, 0, 255, 0}}), directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Blue gets 0 and red 1; the red below adds no entry, so green gets 2.
    EXPECT_EQ(readFile(directory + "/out.txt"), "0 0 0 1\n1 1 0 0\n2 0 1 0\n");

    result = paletteOf(ppm({{255, 128, 0, 255, 128, 0}}), directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(directory + "/out.txt"), "0 1 0.501961 0\n");

    // Grey pictures give grey entries.
    result = paletteOf(pgm({{51, 51}, {102, 51}}), directory, "in.pgm");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(directory + "/out.txt"), "0 0.2 0.2 0.2\n1 0.4 0.4 0.4\n");
}

TEST(PaletteCommandTest, SymbolsRunOutAtZ)
{
    const std::string directory = makeTempDirectory();
    Rows rows(1);
    // The reds go from 0 to 248 in steps of 4, which fits a byte: 63 different colours, one more
    // than there are symbols.
    for (int v = 0; v < 63; ++v)
        rows[0].insert(rows[0].end(), {std::uint8_t(v * 4), 0, 0});
    const RunResult result = paletteOf(ppm(rows), directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = readFile(directory + "/out.txt");
    // 62 entries in byte order: digits, capitals, small letters; "Z" holds the 63rd colour.
    std::string symbols;
    // Collects the first byte of each line. It relies on a line feed after every entry, since npos
    // + 1 is 0 and would start again at the top.
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        symbols.push_back(text[at]);
    EXPECT_EQ(symbols, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The last red is 62 * 4 = 248, and 248 / 255 is 0.972549.
    EXPECT_NE(text.find("\nZ 0.972549 0 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" 0.968627 "), std::string::npos);
}

TEST(PaletteCommandTest, EmptyPictureGivesAnEmptyPalette)
{
    const std::string directory = makeTempDirectory();
    const RunResult result = paletteOf("P6\n0 0\n255\n", directory);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(directory + "/out.txt"), "");
}

TEST(PaletteCommandTest, Failures)
{
    const std::string directory = makeTempDirectory();
    RunResult result = runQuilto({"palette", directory + "/none.ppm", directory + "/out.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open " + directory + "/none.ppm: there is no such file\n");

    // The picture is good here, so only the folder missing from the output path can make the run
    // fail.
    writeFile(directory + "/in.ppm", ppm({{1, 2, 3}}));
    result = runQuilto({"palette", directory + "/in.ppm", directory + "/missing/out.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "Failed to open " + directory + "/missing/out.txt: there is no folder " + directory + "/missing\n");
}

TEST(PaletteCommandTest, PictureMapsBackToItsOwnPalette)
{
    const std::string directory = makeTempDirectory();
    // In walk order the new colours are 10 20 30, 200 100 50, green and grey, so they get 0 to 3.
    // The repeats take the symbol of their first use, which gives 010 and 231.
    const Rows rows = {{10, 20, 30, 200, 100, 50, 10, 20, 30}, {0, 255, 0, 90, 90, 90, 200, 100, 50}};
    ASSERT_EQ(paletteOf(ppm(rows), directory).exitCode, 0);
    const RunResult result =
        runQuilto({"picture", directory + "/in.ppm", directory + "/out.txt", directory + "/pattern.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(directory + "/pattern.txt"), patternText("square", {"010", "231"}));
}
