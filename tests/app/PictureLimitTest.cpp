// Pictures larger than the pixel limit, run as a real process: each is
// refused from its header, before anything is inflated or decoded, with its
// size and the limit, and costs no more memory than its file.
#include "tests/jpeg/JPEGStreamBuilder.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>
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
    const PNGTest::Bytes file =
        PNGTest::FileBuilder().header(side, side, 1, 0).chunk("IDAT", compressed).end().bytes;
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
