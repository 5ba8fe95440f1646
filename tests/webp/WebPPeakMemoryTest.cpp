// WebP pictures on a pegboard, run as a real process: their rows flow into
// the halvings, so that the peak memory follows the board, not the picture,
// and the pattern is the one of the whole picture read and resampled.
#include "tests/support/RunProgram.h"
#include "tests/webp/WebPTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuiltoTest;
using namespace WebPTest;

namespace {

// A photo-like picture, smooth with a little noise, written in a process of
// its own: a run's peak memory counts the pages of the test it was forked from.
void writePhoto(const std::string& path, int width, int height, bool lossless)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int noise = int(state >> 30);
                std::uint8_t* q = p.at(x, y);
                q[0] = std::uint8_t(x * 200 / width + noise);
                q[1] = std::uint8_t(y * 200 / height + noise);
                q[2] = std::uint8_t((x / 50 + y / 40) % 2 ? 40 : 220);
                q[3] = 255;
            }
        writeFile(path, lossless ? encodeLossless(p, {true, 0, 0, 100}) : encodeLossy(p, 80));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

// 34 bytes claim 16384 × 16384 pixels, every code of one symbol taking no
// bits: a gigabyte of pixels, of which a 29-peg board holds none. The same
// codes for 64 × 64 pixels give the same pattern.
TEST(WebPPeakMemoryTest, TinyLosslessFileOfAHugePictureTakesLittleMemory)
{
    BitWriter stream;
    stream.put(0, 1).put(0, 1).put(0, 1);                  // no transform, no colour cache, no meta codes
    const std::uint32_t colour[5] = {200, 30, 90, 255, 0}; // green, red, blue, alpha, distance
    for (const std::uint32_t symbol : colour)
        oneSymbol(stream, symbol);
    const std::string huge = riff(losslessChunk(16384, 16384, stream));
    EXPECT_EQ(huge.size(), 34u);
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/huge.webp", huge);
    writeFile(directory + "/small.webp", riff(losslessChunk(64, 64, stream)));
    const RunResult result =
        runQuilto({"picture", "huge.webp", "palettes/hama.txt", "p.txt", "--pegboard", "square", "29"}, directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const RunResult small =
        runQuilto({"picture", "small.webp", "palettes/hama.txt", "s.txt", "--pegboard", "square", "29"}, directory);
    ASSERT_EQ(small.exitCode, 0) << small.err;
    EXPECT_EQ(readFile(directory + "/p.txt"), readFile(directory + "/s.txt"));
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    EXPECT_LT(result.peakKilobytes, 64 * 1024);
#endif
}

// 12-megapixel pictures on a pegboard hold none of their 36 MB at full
// size; with a crop, which needs the whole picture, they are read whole and
// give the same pattern.
TEST(WebPPeakMemoryTest, PicturesOnAPegboardAreResampledFromTheirRows)
{
    const int width = 4000, height = 3000;
    for (const bool lossless : {true, false}) {
        const std::string directory = makeTempDirectory();
        ASSERT_NO_FATAL_FAILURE(writePhoto(directory + "/photo.webp", width, height, lossless));
        const RunResult streamed =
            runQuilto({"picture", "photo.webp", "palettes/hama.txt", "p.txt", "--pegboard", "square", "29"}, directory);
        ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
        const RunResult whole = runQuilto({"picture", "photo.webp", "palettes/hama.txt", "whole.txt", "--pegboard",
                                           "square", "29", "--crop", "0", "0", "4000", "3000"},
                                          directory);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        EXPECT_EQ(readFile(directory + "/p.txt"), readFile(directory + "/whole.txt")) << lossless;
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
        const long decodedKilobytes = long(width) * height * 3 / 1024;
        // A lossy file is held as it is read; a lossless one is read as it decodes.
        const long fileKilobytes = long(std::filesystem::file_size(directory + "/photo.webp") / 1024);
        EXPECT_LT(streamed.peakKilobytes, decodedKilobytes * 3 / 10 + (lossless ? 0 : fileKilobytes)) << lossless;
        EXPECT_GT(whole.peakKilobytes, decodedKilobytes) << lossless;
#endif
    }
}
