// Pictures larger than the pixel limit, run as a real process: each is
// refused from its header, before anything is inflated or decoded, with its
// size and the limit, and costs no more memory than its file; and a large
// PNG on a pegboard, which holds none of its picture at full size.
#include "tests/jpeg/JPEGStreamBuilder.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

// A valid 60000 × 60000 bitmap PNG, all black: 450 MB of rows deflate to 437 KB.
std::string hugeBitmap()
{
    const std::uint32_t side = 60000, rowBytes = 1 + (side + 7) / 8;
    z_stream z = {};
    deflateInit(&z, 9);
    const std::vector<std::uint8_t> rows(std::size_t(rowBytes) * 1000, 0);
    std::vector<std::uint8_t> compressed, out(1 << 16);
    for (std::uint32_t block = 0; block < side / 1000; ++block) {
        z.next_in = const_cast<Bytef*>(rows.data());
        z.avail_in = uInt(rows.size());
        const int flush = block + 1 == side / 1000 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const PNGTest::Bytes file = PNGTest::FileBuilder().header(side, side, 1, 0).chunk("IDAT", compressed).end().bytes;
    return std::string(file.begin(), file.end());
}

std::string jpeg(std::uint8_t frameCode, std::uint16_t width, std::uint16_t height)
{
    JPEGStreamBuilder builder;
    builder.marker(0xD8).quantization(0, 1).frame(frameCode, width, height, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    builder.marker(0xD9);
    return std::string(builder.bytes.begin(), builder.bytes.end());
}

std::string tooLarge(const std::string& width, const std::string& height)
{
    return "ZARV class ZARV::Image::PictureSizeException: Picture of " + width + " \xC3\x97 " + height +
           " pixels is larger than the limit of 268435456 pixels.\n";
}

// An RGB photo of noise over gradients, drawn in a process of its own: a
// run's peak memory counts the pages of the test it was forked from.
void drawNoisyPhoto(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rows;
    rows.reserve(std::size_t(width * 3 + 1) * height);
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (std::uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t noise = state >> 27;
            rows.insert(rows.end(), {std::uint8_t(x * 200 / width + noise), std::uint8_t(y * 200 / height + noise),
                                     std::uint8_t((x + y) * 200 / (width + height) + noise)});
        }
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> compressed(size);
    compress2(compressed.data(), &size, rows.data(), uLong(rows.size()), 1);
    compressed.resize(size);
    const PNGTest::Bytes file =
        PNGTest::FileBuilder().header(width, height, 8, 2).chunk("IDAT", compressed).end().bytes;
    writeFile(path, std::string(file.begin(), file.end()));
}

void writeNoisyPhoto(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        drawNoisyPhoto(path, width, height);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

TEST(PictureLimit, LargerPicturesAreRefusedFromTheirHeader)
{
    const std::string directory = makeTempDirectory();
    struct Case {
        const char* name;
        std::string file, width, height;
    };
    const PNGTest::Bytes rgb = PNGTest::FileBuilder().header(37000, 37000, 8, 2).imageData({0, 0, 0, 0}).end().bytes;
    const Case cases[] = {
        {"bitmap.png", hugeBitmap(), "60000", "60000"},
        {"rgb.png", std::string(rgb.begin(), rgb.end()), "37000", "37000"},
        {"baseline.jpg", jpeg(0xC0, 37000, 37000), "37000", "37000"},
        {"progressive.jpg", jpeg(0xC2, 37000, 37000), "37000", "37000"},
        {"just-over.jpg", jpeg(0xC2, 16385, 16384), "16385", "16384"},
        {"wide.ppm", "P6\n268435457 1\n255\nabc", "268435457", "1"},
        // The file header and an information header of 40 bytes: 70000 × 70000 at 24 bits.
        {"huge.bmp",
         std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x70\x11\x01\0\x70\x11\x01\0\x01\0\x18\0", 30) +
             std::string(24, '\0'),
         "70000", "70000"},
        {"square.pgm", "P5 20000 20000 255\n" + std::string(1000, 'x'), "20000", "20000"},
        // Content recognition takes 3n + 1 header lines.
        {"native",
         "\"Width\"=\"20000\"\n\"Height\"=\"20000\"\n\"Channels\"=\"3\"\n\"Type\"=\"8-bit unsigned little endian\"\n" +
             std::string("\0\xFF\xFF\xFF\x0Fxxxx", 9),
         "20000", "20000"},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/" + c.name, c.file);
        const RunResult result = runQuilto({"picture", c.name, "palettes/hama.txt", "out.txt"}, directory);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_EQ(result.err, tooLarge(c.width, c.height)) << c.name;
        // The program itself and the file's bytes, nothing of the picture's size.
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
        EXPECT_LT(result.peakKilobytes, 64 * 1024) << c.name;
#endif
    }
}

// A 12-megapixel photo on a pegboard holds none of its 36 MB at full size:
// its rows flow into the halvings. With a crop, which needs the whole
// picture, it is read whole and gives the same pattern.
TEST(PictureLimit, PngOnAPegboardIsResampledFromItsRows)
{
    const std::uint32_t width = 4000, height = 3000;
    const std::string directory = makeTempDirectory();
    ASSERT_NO_FATAL_FAILURE(writeNoisyPhoto(directory + "/photo.png", width, height));

    const RunResult streamed =
        runQuilto({"picture", "photo.png", "palettes/hama.txt", "p.txt", "--pegboard", "square", "29"}, directory);
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    const RunResult whole = runQuilto({"picture", "photo.png", "palettes/hama.txt", "whole.txt", "--pegboard", "square",
                                       "29", "--crop", "0", "0", "4000", "3000"},
                                      directory);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(readFile(directory + "/p.txt"), readFile(directory + "/whole.txt"));
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    const long decodedKilobytes = long(width) * height * 3 / 1024;
    EXPECT_LT(streamed.peakKilobytes, decodedKilobytes * 3 / 10);
    // The whole picture is held where it must be.
    EXPECT_GT(whole.peakKilobytes, decodedKilobytes);
#endif
}
