// PBM pictures, whose pixels arrive as 1-bit samples, through the commands.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

using namespace QuiltoTest;

namespace {

// 10 x 2 pixels, rows padded to whole bytes: "##.......#" above "..#######.".
const std::string pbm = std::string("P4\n10 2\n") + char(0xC0) + char(0x40) + char(0x3F) + char(0x80);

} // namespace

// Ten pixels take two bytes a row: 0xC0 0x40 is 11000000 01000000, of which the last six bits are
// padding and must yield no cells. A set bit is black, so the row reads kkwwwwwwwk. The grey entry
// g would show up if a sample were scaled to anything but the full range.
TEST(PbmPicture, PictureMapsSetPixelsToBlack)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/in.pbm", pbm);
    writeFile(directory + "/palette.txt", paletteText({{'k', 0, 0, 0}, {'w', 255, 255, 255}, {'g', 128, 128, 128}}));
    const RunResult result =
        runQuilto({"picture", directory + "/in.pbm", directory + "/palette.txt", directory + "/out.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(directory + "/out.txt"), patternText("square", {"kkwwwwwwwk", "wwkkkkkkkw"}));
}

TEST(PbmPicture, PaletteHoldsBlackAndWhite)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/in.pbm", pbm);
    const RunResult result = runQuilto({"palette", directory + "/in.pbm", directory + "/out.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Twenty pixels give two entries, black as symbol 0 and white as symbol 1, each followed by
    // its three components.
    EXPECT_EQ(readFile(directory + "/out.txt"), "0 0 0 0\n1 1 1 1\n");
}
