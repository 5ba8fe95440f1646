// A picture saved under another format's extension is read by its content.
#include "tests/migration/JPEGOracle.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace QuiltoTest;

namespace {

// Saves the same picture bytes under several extensions, runs the picture command on each and
// compares the patterns, first for PNG content and then for JPEG content. The runs of a test share
// one directory and one out.txt. patternOf returns the text it read back, so a later run may
// overwrite the file without touching a pattern already held.
std::string patternOf(const std::string& directory, const std::string& picture)
{
    const RunResult result =
        runQuilto({"picture", picture, "palettes/hama.txt", "out.txt", "--pegboard", "square", "12"}, directory);
    // A failed run could leave an earlier pattern in out.txt, which would still compare equal, so
    // the exit code is checked too.
    EXPECT_EQ(result.exitCode, 0) << picture << ": " << result.err;
    return readFile(directory + "/out.txt");
}

} // namespace

TEST(MisnamedPicture, PngAndJpegContentWinsOverTheExtension)
{
    const std::string directory = makeTempDirectory();
    const std::string png = readFile(QUILTO_SOURCE_DIR "/docs/sample.png");
    writeFile(directory + "/sample.png", png);
    writeFile(directory + "/sample.jpg", png);
    writeFile(directory + "/sample.ppm", png);
    const std::string expected = patternOf(directory, "sample.png");
    EXPECT_EQ(patternOf(directory, "sample.jpg"), expected);
    EXPECT_EQ(patternOf(directory, "sample.ppm"), expected);

    const std::vector<std::uint8_t> jpeg = JPEGOracle::encode(JPEGOracle::photoLike(40, 30, 3, 7), {});
    const std::string jpegBytes(jpeg.begin(), jpeg.end());
    writeFile(directory + "/photo.jpg", jpegBytes);
    writeFile(directory + "/photo.png", jpegBytes);
    EXPECT_EQ(patternOf(directory, "photo.png"), patternOf(directory, "photo.jpg"));
}
