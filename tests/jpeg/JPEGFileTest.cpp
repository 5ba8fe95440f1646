// The JPEG importer on files, through the real program: a file decodes to
// the pixels the in-memory reference decode gives, and truncated files fail
// with the file stream's own messages.

#include "JPEGOracle.h"

#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace QuiltoTest;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives each test its own temporary directory with the palette that the program needs. The
// directory is a member initializer, so it exists before SetUp writes into it.
class JPEGFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 64 colours, four levels a channel, symbols '0' to 'o'.
        std::string palette;
        // Two bits of i choose the level of each channel, lowest bits first. For i = 27 the levels
        // are 3, 2 and 1, written as 1, 0.667 and 0.333 after the symbol 'K'.
        for (int i = 0; i < 64; ++i)
            palette += std::string(1, char('0' + i)) + " " + std::to_string((i & 3) / 3.0) + " " +
                       std::to_string((i >> 2 & 3) / 3.0) + " " + std::to_string((i >> 4) / 3.0) + "\n";
        writeFile(directory + "/palette.txt", palette);
    }

    RunResult picture(const std::string& name)
    {
        return runQuilto({"picture", name, "palette.txt", name + ".txt"}, directory);
    }

    std::string directory = makeTempDirectory();
};

TEST_F(JPEGFileTest, FileDecodesAsTheReferenceDoes)
{
    // Neither 83 nor 61 is a multiple of 16, so the subsampled blocks at the edges are only partly
    // used.
    const Bytes file = JPEGOracle::encode(JPEGOracle::photoLike(83, 61, 3, 5), {false, 90, 2, 2, 2});
    writeFile(directory + "/photo.jpg", asText(file));
    // The reference decode, handed to the program as a PPM picture.
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    JPEGOracle::importInto(file, data, metadata, true);
    std::string ppm = "P6\n83 61\n255\n";
    // The importer's rows run bottom to top and PPM wants the top row first, so copying starts at
    // row 60, offset 60 * 249 = 14940. Testing before decrementing lets the unsigned counter stop
    // after row 0.
    for (std::uint32_t y = 61; y-- > 0;)
        ppm.append(reinterpret_cast<const char*>(data.constData()) + y * 83 * 3, 83 * 3);
    writeFile(directory + "/photo.ppm", ppm);

    const RunResult fromJPEG = picture("photo.jpg");
    ASSERT_EQ(fromJPEG.exitCode, 0) << fromJPEG.err;
    ASSERT_EQ(picture("photo.ppm").exitCode, 0);
    EXPECT_EQ(readFile(directory + "/photo.jpg.txt"), readFile(directory + "/photo.ppm.txt"));
}

TEST_F(JPEGFileTest, TruncatedFilesFailWithTheStreamsMessages)
{
    const Bytes file = JPEGOracle::encode(JPEGOracle::photoLike(40, 30, 3, 9), {true, 90, 2, 2, 0});
    // The stream's message, and then the file it came from.
    const std::string stream = "ZARV class ZARV::StreamException: Failed to read from input stream. \n";
    const std::string cutShort = " ends early: the file looks cut short, as by a download or copy that stopped.\n";
    // The first two cuts leave the stream short in the middle of a read. The last drops just the
    // two-byte end marker, so the importer reports the failure itself and no hint about a short
    // file follows.
    const struct {
        const char* name;
        std::size_t size;
        std::string error;
    } cases[] = {
        {"InHeader", 30, stream + "InHeader.jpg" + cutShort},
        {"InEntropyData", file.size() / 2, stream + "InEntropyData.jpg" + cutShort},
        {"BeforeEndOfImage", file.size() - 2,
         "ZARV class ZARV::Migration::FormatException: jpeg : Unexpected end of stream, no end of image segment "
         "detected. \n"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ".jpg";
        writeFile(directory + "/" + name, asText(Bytes(file.begin(), file.begin() + std::ptrdiff_t(c.size))));
        const RunResult result = picture(name);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        // A failed run must not leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(directory + "/" + name + ".txt")) << c.name;
    }
}

} // namespace
