// NetPBM pictures of every maxval, plain and raw, through the picture
// command: each sample is scaled to the nearest 8-bit level, so the grey
// palette, whose symbol v is the grey v, names the level a sample became.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace QuiltoTest;

TEST(NetPBMPicture, EveryMaxvalScalesToTheNearestLevel)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> rows;
    } cases[] = {
        // 1 of 3 is 85 ('U'); read as it stands it was 1, the darkest grey.
        {"raw maxval 3", "P5 1 1 3\n\x01", {"U"}},
        {"raw maxval 7", "P6 1 1 7\n\x03\x03\x03", {"m"}},
        {"raw maxval 1000", "P5 2 1 1000\n\x01\x4D\x03\xE8", {"U~"}},
        {"raw maxval 255, as before", "P5 1 1 255\nU", {"U"}},
        // 21845 of 65535, through the 16-bit rule and through the plain reader.
        {"raw maxval 65535", "P5 1 1 65535\n\x55\x55", {"U"}},
        {"plain maxval 65535", "P2 1 1 65535 21845", {"U"}},
        {"plain grey with comments", "P2\n# by hand\n2 2\n# the maximum\n10\n2 3 # top row\n4\n4\n", {"3M", "ff"}},
        {"plain colour", "P3 2 1 1000 333 333 333 1000 1000 1000", {"U~"}},
        {"plain bitmap", "P1 3 1 101", {"/~/"}},
    };
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/grey.txt", greyPalette());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(directory + "/in.pnm", c.file);
        const RunResult result = runQuilto({"picture", "in.pnm", "grey.txt", "out.txt"}, directory);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(directory + "/out.txt"), patternText("square", c.rows));
    }
}

TEST(NetPBMPicture, RefusesSamplesAboveTheMaxvalAndTruncatedPlainData)
{
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {"P5 1 1 15\n\x10", "NetPBM : sample 16 is above the maxval 15"},
        {"P3 1 1 255 1 2", "NetPBM : pixel data ends before the picture's last sample"},
    };
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/grey.txt", greyPalette());
    for (const auto& c : cases) {
        writeFile(directory + "/in.pnm", c.file);
        const RunResult result = runQuilto({"picture", "in.pnm", "grey.txt", "out.txt"}, directory);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt"));
    }
}

namespace {

// A PAM of width × height pixels whose samples run through the maxval's
// range in steps that mix the channels.
std::string pamFile(const char* type, unsigned depth, unsigned maxval, unsigned width, unsigned height)
{
    std::string file = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
                       std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + type +
                       "\nENDHDR\n";
    for (unsigned i = 0; i < width * height * depth; ++i) {
        // Alpha is kept opaque or clear, so that no threshold decides.
        const bool alpha = depth % 2 == 0 && i % depth == depth - 1;
        const unsigned value = alpha ? (i / depth % 5 == 0 ? 0 : maxval) : (i * 2654435761u >> 7) % (maxval + 1);
        if (maxval > 255)
            file.push_back(char(value >> 8));
        file.push_back(char(value & 255));
    }
    return file;
}

} // namespace

// ImageMagick's reading of each PAM, saved as a PNG, makes the same pattern
// as the PAM itself.
TEST(NetPBMPicture, PamPicturesReadAsImageMagickReadsThem)
{
    const struct {
        const char* type;
        unsigned depth, maxval;
    } cases[] = {
        {"BLACKANDWHITE", 1, 1}, {"BLACKANDWHITE_ALPHA", 2, 1}, {"GRAYSCALE", 1, 255},
        {"GRAYSCALE", 1, 15},    {"GRAYSCALE_ALPHA", 2, 255},   {"RGB", 3, 255},
        {"RGB", 3, 65535},       {"RGB_ALPHA", 4, 255},         {"RGB_ALPHA", 4, 65535},
    };
    const std::string directory = makeTempDirectory();
    for (const auto& c : cases) {
        const std::string name = std::string(c.type) + " of maxval " + std::to_string(c.maxval);
        SCOPED_TRACE(name);
        writeFile(directory + "/in.pam", pamFile(c.type, c.depth, c.maxval, 37, 23));
        const std::string convert = "cd " + directory + " && convert in.pam ref.png";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        for (const char* picture : {"in.pam", "ref.png"}) {
            const RunResult result = runQuilto(
                {"picture", picture, "palettes/hama.txt", std::string(picture) + ".txt", "--pegboard", "square", "29"},
                directory);
            ASSERT_EQ(result.exitCode, 0) << result.err;
        }
        EXPECT_EQ(readFile(directory + "/in.pam.txt"), readFile(directory + "/ref.png.txt"));
    }
}

TEST(NetPBMPicture, RefusedPamSaysWhy)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/in.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nabc");
    const RunResult result = runQuilto({"picture", "in.pam", "palettes/hama.txt", "out.txt"}, directory);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("NetPBM : PAM DEPTH 3 does not match TUPLTYPE GRAYSCALE, which has 1 channel"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt"));
}
