// PNG files whose chunks break the order the format requires, through the
// real binary: refused with the rule they break, and no pattern written.
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PNGTest;
using namespace QuiltoTest;

namespace {

// Builds small PNG files in memory, writes them as in.png into a temporary directory and runs the
// program there, judging it by exit code, error text and the pattern file p.txt. The builder works
// out chunk lengths and checksums itself, so the bad cases break a rule of order or size and not a
// checksum. One test expects refusals, the other a file that is accepted. The bytes here are one
// filtered row: filter type 0, then a single 8-bit sample.
const Bytes onePixel = {0, 0x80};
const Bytes threeBytes = {1, 2, 3};

FileBuilder gray() { return FileBuilder().header(1, 1, 8, 0); }

// The 13 fields describe a 1 by 1 grey picture of depth 8. Resizing to 12 drops the interlace byte
// and to 16 appends three zeros; the chunk's length field follows the data, so only the header's
// size is wrong.
Bytes headerOfLength(std::size_t length)
{
    Bytes fields = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
    fields.resize(length, 0);
    return FileBuilder().chunk("IHDR", fields).imageData(onePixel).end().bytes;
}

} // namespace

TEST(PNGProgram, RefusesChunksOutOfOrderNamingTheRule)
{
    // A lone byte after the end chunk is too short to be a chunk, yet must be refused by the same
    // rule as a whole one.
    Bytes trailing = gray().imageData(onePixel).end().bytes;
    trailing.push_back(0);
    struct Case {
        const char* name;
        Bytes file;
        std::string rule;
    };
    const std::vector<Case> cases = {
        {"imageDataFirst", FileBuilder().imageData(onePixel).header(1, 1, 8, 0).end().bytes,
         "header chunk must come first"},
        {"paletteFirst", FileBuilder().chunk("PLTE", threeBytes).header(1, 1, 8, 3).imageData(onePixel).end().bytes,
         "header chunk must come first"},
        {"ancillaryFirst",
         FileBuilder().chunk("tEXt", {'a', 0, 'b'}).header(1, 1, 8, 0).imageData(onePixel).end().bytes,
         "header chunk must come first"},
        {"header16", headerOfLength(16), "header chunk must be 13 bytes"},
        {"header12", headerOfLength(12), "header chunk must be 13 bytes"},
        {"secondHeader", gray().header(1, 1, 8, 0).imageData(onePixel).end().bytes,
         "header chunk has already appeared"},
        {"paletteAfterImageData",
         FileBuilder().header(1, 1, 8, 3).imageData({0, 0}).chunk("PLTE", threeBytes).end().bytes,
         "palette chunk must come before the image data"},
        {"secondPalette",
         FileBuilder()
             .header(1, 1, 8, 3)
             .chunk("PLTE", threeBytes)
             .chunk("PLTE", threeBytes)
             .imageData({0, 0})
             .end()
             .bytes,
         "palette chunk has already appeared"},
        {"imageDataSplit", gray().imageData(onePixel).chunk("tEXt", {'a', 0, 'b'}).chunk("IDAT", {}).end().bytes,
         "image data chunks must be consecutive"},
        {"chunkAfterEnd", gray().imageData(onePixel).end().chunk("tEXt", {'a', 0, 'b'}).bytes,
         "end chunk must be the last chunk"},
        {"byteAfterEnd", trailing, "end chunk must be the last chunk"},
    };
    // The cases share one directory: in.png is overwritten each time, and a p.txt left by one case
    // would also fail the later ones.
    const std::string directory = makeTempDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(directory + "/in.png", std::string(c.file.begin(), c.file.end()));
        const RunResult result = runQuilto({"picture", "in.png", "palettes/hama.txt", "p.txt"}, directory);
        EXPECT_EQ(result.exitCode, 1);
        // The whole error output is compared, so an extra line fails too.
        EXPECT_EQ(result.err, "ZARV class ZARV::Migration::FormatException: png : " + c.rule + "\n");
        EXPECT_FALSE(std::filesystem::exists(directory + "/p.txt"));
    }
}

// Ancillary chunks may stand anywhere after the header, also between the
// palette and the image data and right before the end.
TEST(PNGProgram, ReadsTheOrderTheFormatAllows)
{
    // One row of two pixels: filter type 0, then indices 0 and 1, red and blue, both opaque
    // through tRNS. The lower-case first letter of zzZz marks it as ancillary, so a reader that
    // doesn't know it may skip it.
    const Bytes file = FileBuilder()
                           .header(2, 1, 8, 3)
                           .chunk("tEXt", {'a', 0, 'b'})
                           .chunk("PLTE", {255, 0, 0, 0, 0, 255})
                           .chunk("tRNS", {255, 255})
                           .chunk("zzZz", {1})
                           .imageData({0, 0, 1})
                           .chunk("tIME", {7, 0xE8, 1, 1, 0, 0, 0})
                           .end()
                           .bytes;
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/in.png", std::string(file.begin(), file.end()));
    const RunResult result = runQuilto({"picture", "in.png", "palettes/hama.txt", "p.txt"}, directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Only the pattern's first line is checked.
    EXPECT_EQ(readFile(directory + "/p.txt").substr(0, 7), "square\n");
}
