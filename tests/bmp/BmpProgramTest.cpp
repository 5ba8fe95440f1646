// BMP pictures through the real binary: recognised by content under any
// name, read as their pixels say, refused with nothing written when damaged.
#include "tests/app/PictureFiles.h"
#include "tests/bmp/BmpTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace QuiltoTest;
using BmpTest::BmpFile;

namespace {

// The expected pixels of a fixture as rows of its channels (3 or 4).
Rows expectedRows(const std::string& name, std::uint32_t channels)
{
    const BmpTest::Pam pam = BmpTest::readPam(name + ".pam");
    Rows rows(pam.height);
    for (std::uint32_t y = 0; y < pam.height; ++y)
        for (std::uint32_t x = 0; x < pam.width; ++x) {
            const BmpTest::Bytes pixel = pam.pixel(x, y);
            rows[y].insert(rows[y].end(), pixel.begin(), pixel.begin() + channels);
        }
    return rows;
}

struct Outcome {
    RunResult result;
    std::string output;
};

Outcome run(const std::string& directory, const std::vector<std::string>& arguments, const std::string& output)
{
    Outcome outcome{runQuilto(arguments, directory), ""};
    if (std::filesystem::exists(directory + "/" + output))
        outcome.output = readFile(directory + "/" + output);
    return outcome;
}

} // namespace

TEST(BmpProgram, ReadsBmpUnderAnyNameAsThePixelsItHolds)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/expected.ppm", ppm(expectedRows("rgb24", 3)));
    const Outcome expected = run(directory, {"picture", "expected.ppm", "palettes/hama.txt", "p.txt"}, "p.txt");
    ASSERT_EQ(expected.result.exitCode, 0) << expected.result.err;
    const Outcome expectedPalette = run(directory, {"palette", "expected.ppm", "colours.txt"}, "colours.txt");
    ASSERT_EQ(expectedPalette.result.exitCode, 0) << expectedPalette.result.err;

    for (const char* name : {"picture.bmp", "picture.dat", "picture.png", "picture"}) {
        SCOPED_TRACE(name);
        writeFile(directory + "/" + name, BmpTest::readFixture("rgb24.bmp"));
        const Outcome pattern = run(directory, {"picture", name, "palettes/hama.txt", "p.txt"}, "p.txt");
        EXPECT_EQ(pattern.result.exitCode, 0) << pattern.result.err;
        EXPECT_EQ(pattern.output, expected.output);
        const Outcome palette = run(directory, {"palette", name, "colours.txt"}, "colours.txt");
        EXPECT_EQ(palette.result.exitCode, 0) << palette.result.err;
        EXPECT_EQ(palette.output, expectedPalette.output);
    }
}

// The alpha of bit fields, and the pixels that RLE data skips, leave cells
// empty as a PNG's alpha does.
TEST(BmpProgram, TransparentAlphaEmptiesCellsOfAlphaAndSkippedPixels)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/expected.png", pngWithAlpha(expectedRows("argb32", 4), 4));
    writeFile(directory + "/argb32.bmp", BmpTest::readFixture("argb32.bmp"));
    const std::vector<std::string> options = {"palettes/hama.txt", "p.txt", "--transparent-alpha"};
    const auto pattern = [&](const std::string& picture) {
        std::vector<std::string> arguments = {"picture", picture};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = run(directory, arguments, "p.txt");
        EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
        return outcome.output;
    };
    const std::string fromPng = pattern("expected.png");
    EXPECT_EQ(pattern("argb32.bmp"), fromPng);
    // The fixture's four left columns and its top row have alpha 0.
    EXPECT_EQ(fromPng.substr(fromPng.find("\n\n") + 2, 18), std::string(17, '.') + "\n");

    // A 3 x 2 RLE8 picture: red at the bottom left, a delta of one row up,
    // two blue to the top row's end (Hama 4 and 7); the other three are skipped.
    BmpFile rle;
    rle.width = 3;
    rle.height = 2;
    rle.depth = 8;
    rle.compression = 1;
    rle.palette = {{255, 0, 0}, {0, 0, 255}};
    rle.colorsUsed = 2;
    rle.pixels = std::string("\x01\x00\x00\x02\x00\x01\x02\x01\x00\x01", 10);
    writeFile(directory + "/rle.bmp", rle.bytes());
    EXPECT_EQ(pattern("rle.bmp"), patternText("square", {".77", "4.."}));
}

TEST(BmpProgram, RefusesDamagedFilesWithNothingWritten)
{
    const std::string directory = makeTempDirectory();
    const std::string rgb24 = BmpTest::readFixture("rgb24.bmp");
    std::string rle8 = BmpTest::readFixture("rle8.bmp");
    // Its end-of-bitmap code becomes one more end of line.
    rle8[rle8.size() - 1] = 0;
    const std::string os2 = BmpTest::readFixture("os2-pal4.bmp");
    std::string fields = BmpTest::readFixture("rgb565.bmp");
    // The green mask of the V5 header takes the red one's lowest bit.
    fields[58] = char(0xE0);
    fields[59] = char(0x0F);
    BmpFile huge;
    huge.width = 20000;
    huge.height = 20000;
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"rows cut short", rgb24.substr(0, rgb24.size() - 5),
         "BMP : pixel data of 11 rows of 52 bytes runs past the end of the file (626 of 621 bytes)"},
        {"no end of bitmap", rle8, "BMP : RLE data ends before its end-of-bitmap code"},
        {"an OS/2 palette cut short", os2.substr(0, 50),
         "BMP : palette runs past the end of the file (74 of 50 bytes)"},
        {"overlapping bit fields", fields, "BMP : bit field masks overlap at 0x00000800"},
        {"too many pixels", huge.bytes(),
         "Picture of 20000 \u00D7 20000 pixels is larger than the limit of 268435456 pixels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(directory + "/in.bmp", c.file);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"picture", "in.bmp", "palettes/hama.txt", "out.txt"},
              std::vector<std::string>{"palette", "in.bmp", "out.txt"}}) {
            const Outcome outcome = run(directory, arguments, "out.txt");
            EXPECT_EQ(outcome.result.exitCode, 1);
            EXPECT_NE(outcome.result.err.find(c.message), std::string::npos) << outcome.result.err;
            EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt"));
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
        }
    }
}
