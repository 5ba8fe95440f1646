// Pictures are told by their content; what is no picture is refused by name.
#include "framework/codecs/Codecs.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

using namespace QuiltoTest;

namespace {

// Returns the text, not the path, because every call writes the same out.txt. The exit code is
// checked with EXPECT, as ASSERT can't be used in a function that returns a value.
std::string patternOf(const std::string& directory, const std::string& picture)
{
    const RunResult result =
        runQuilto({"picture", picture, "palettes/hama.txt", "out.txt", "--pegboard", "square", "12"}, directory);
    EXPECT_EQ(result.exitCode, 0) << picture << ": " << result.err;
    return readFile(directory + "/out.txt");
}

} // namespace

// The same bytes are stored under several extensions and must give the same pattern. Choosing a
// reader by name would hand PNG data to the JPEG or PPM reader, and below, JPEG data to the PNG
// one.
TEST(PictureRecognition, PngAndJpegContentWinsOverTheExtension)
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

TEST(PictureRecognition, InputsThatAreNoPicturesNameTheFile)
{
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/empty.txt", "");
    writeFile(directory + "/guide.tex", "\\documentclass{article}\n");
    std::filesystem::create_directory(directory + "/folder");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Built from the codecs' own list, so a new format doesn't break the expected messages.
    const std::string formats =
        "It is no picture quilto reads: " + ZARV::Codecs::readFormats() + " or quilto's own image files.\n";
    // Messages repeat the name as it was given, so the runs use relative names inside the
    // directory. In the fourth case both picture and palette are bad, and the picture is the one
    // reported.
    const std::vector<Case> cases = {
        {{"palette", "empty.txt", "out.txt"}, "Failed to load empty.txt\n" + formats},
        {{"picture", "guide.tex", "palettes/hama.txt", "out.txt"}, "Failed to load guide.tex\n" + formats},
        {{"picture", "folder", "palettes/hama.txt", "out.txt"}, "Failed to open folder: it is a folder\n"},
        {{"picture", "guide.tex", "folder", "out.txt"}, "Failed to load guide.tex\n" + formats},
        {{"show", "folder", "empty.txt", "out.png"}, "Failed to open folder: it is a folder\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = runQuilto(c.arguments, directory);
        EXPECT_EQ(result.exitCode, 1) << c.arguments[0] << " " << c.arguments[1];
        EXPECT_EQ(result.err, c.message) << c.arguments[0] << " " << c.arguments[1];
    }
    // Checked once after all the runs: none of those given out.txt may have created it.
    EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt"));
}

TEST(PictureRecognition, TheFormatsReadAreNamedFromTheCodecs)
{
    // Every codec that reads, by each of its extensions.
    const std::string formats = ZARV::Codecs::readFormats();
    // The check works both ways: an extension must be listed if its codec has an importer and must
    // be missing if it has none. The extension is copied so it can be put in capitals in place, as
    // "png" to "PNG", the way the list spells it.
    for (const ZARV::Codecs::Codec& codec : ZARV::Codecs::codecTable())
        for (std::string extension : codec.extensions) {
            for (char& c : extension)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(formats.find(extension) != std::string::npos, codec.importer != nullptr) << extension;
        }
    const std::string directory = makeTempDirectory();
    // Neither the extension nor the content belongs to a known format, so the run must end in the
    // message with the full list.
    writeFile(directory + "/x.xyz", "XYZ picture data");
    const RunResult result = runQuilto({"picture", "x.xyz", "palettes/hama.txt", "out.txt"}, directory);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "Failed to load x.xyz\nIt is no picture quilto reads: " + formats + " or quilto's own image files.\n");
    // Two formats are named by hand, because the loop above would pass without checking anything
    // if the codec table were empty.
    EXPECT_NE(formats.find("PNG"), std::string::npos);
    EXPECT_NE(formats.find("JPEG"), std::string::npos);
}
