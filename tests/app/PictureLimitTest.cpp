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

#include <algorithm>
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

// RGB rows, top first, of noise over gradients.
std::vector<std::uint8_t> noisyPixels(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(width) * 3 * height);
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t noise = state >> 27;
            pixels.insert(pixels.end(), {std::uint8_t(x * 200 / width + noise), std::uint8_t(y * 200 / height + noise),
                                         std::uint8_t((x + y) * 200 / (width + height) + noise)});
        }
    return pixels;
}

std::string pngOf(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rows;
    rows.reserve(pixels.size() + height);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), pixels.begin() + std::ptrdiff_t(y) * width * 3,
                    pixels.begin() + std::ptrdiff_t(y + 1) * width * 3);
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> compressed(size);
    compress2(compressed.data(), &size, rows.data(), uLong(rows.size()), 1);
    compressed.resize(size);
    const PNGTest::Bytes file =
        PNGTest::FileBuilder().header(width, height, 8, 2).chunk("IDAT", compressed).end().bytes;
    return std::string(file.begin(), file.end());
}

void put(std::string& out, std::uint32_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(char(value >> (8 * i)));
}

// 24 bits, bottom row first, as most BMP files are.
std::string bmpOf(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    std::string file = "BM";
    put(file, 54 + rowBytes * height, 4);
    put(file, 0, 4);
    put(file, 54, 4);
    for (const std::uint32_t field : {40u, width, height})
        put(file, field, 4);
    put(file, 1, 2);
    put(file, 24, 2);
    for (unsigned i = 0; i < 6; ++i)
        put(file, 0, 4);
    for (std::uint32_t y = height; y-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x)
            for (unsigned c = 3; c-- > 0;)
                file.push_back(char(pixels[(std::size_t(y) * width + x) * 3 + c]));
        file.append(rowBytes - width * 3, '\0');
    }
    return file;
}

// 256 colours of 8 red, 8 green and 4 blue levels; LZW codes of 9 bits, every
// pixel a code of its own and a clear code before the table would widen them;
// rows in order or in the four passes of an interlaced image.
std::string gifOf(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height, bool interlaced)
{
    std::string file = "GIF89a";
    put(file, width, 2);
    put(file, height, 2);
    file += {char(0xF7), 0, 0};
    for (std::uint32_t i = 0; i < 256; ++i)
        file += {char((i >> 5) * 36), char((i >> 2 & 7) * 36), char((i & 3) * 85)};
    file += {char(0x2C), 0, 0, 0, 0};
    put(file, width, 2);
    put(file, height, 2);
    file += {char(interlaced ? 0x40 : 0), 8};
    using Passes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const Passes passes = interlaced ? Passes{{0, 8}, {4, 8}, {2, 4}, {1, 2}} : Passes{{0, 1}};
    std::vector<std::uint32_t> rows;
    for (const auto& [first, step] : passes)
        for (std::uint32_t y = first; y < height; y += step)
            rows.push_back(y);
    std::string codes;
    std::uint64_t bits = 0;
    unsigned held = 0;
    const auto code = [&](std::uint32_t value) {
        bits |= std::uint64_t(value) << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8)
            codes.push_back(char(bits));
    };
    std::uint64_t count = 0;
    for (const std::uint32_t y : rows)
        for (std::size_t i = std::size_t(y) * width * 3; i < std::size_t(y + 1) * width * 3; i += 3) {
            if (count++ % 254 == 0)
                code(256);
            code(std::uint32_t(pixels[i] >> 5 << 5 | pixels[i + 1] >> 5 << 2 | pixels[i + 2] >> 6));
        }
    code(257);
    if (held > 0)
        codes.push_back(char(bits));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, codes.size() - at);
        file.push_back(char(length));
        file.append(codes, at, length);
    }
    return file + std::string("\0;", 2);
}

// The photo in the format the name's extension says, drawn in a process of
// its own: a run's peak memory counts the pages of the test it was forked
// from.
void drawNoisyPhoto(const std::string& path, std::uint32_t width, std::uint32_t height)
{
    const std::vector<std::uint8_t> pixels = noisyPixels(width, height);
    const std::string extension = path.substr(path.size() - 3);
    writeFile(path, extension == "png"   ? pngOf(pixels, width, height)
                    : extension == "bmp" ? bmpOf(pixels, width, height)
                                         : gifOf(pixels, width, height, path.find("interlaced") != std::string::npos));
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

// The main job on the photo holds less than `share` of its picture and
// gives the pattern of the whole picture, which a crop reads whole.
void expectResampledFromRows(const std::string& directory, const std::string& name, std::uint32_t width,
                             std::uint32_t height, double share = 0.3)
{
    const RunResult streamed =
        runQuilto({"picture", name, "palettes/hama.txt", "p.txt", "--pegboard", "square", "29"}, directory);
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    const RunResult whole = runQuilto({"picture", name, "palettes/hama.txt", "whole.txt", "--pegboard", "square", "29",
                                       "--crop", "0", "0", std::to_string(width), std::to_string(height)},
                                      directory);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(readFile(directory + "/p.txt"), readFile(directory + "/whole.txt"));
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    const long decodedKilobytes = long(width) * height * 3 / 1024;
    EXPECT_LT(streamed.peakKilobytes, decodedKilobytes * share);
    // The whole picture is held where it must be.
    EXPECT_GT(whole.peakKilobytes, decodedKilobytes);
#else
    (void)share;
#endif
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

    expectResampledFromRows(directory, "photo.png", width, height);
}

// BMP and GIF rows flow into the halvings too, bottom-up BMP rows read from
// the file's end; an interlaced GIF holds its indices, a third of the picture.
TEST(PictureLimit, BmpAndGifOnAPegboardAreResampledFromTheirRows)
{
    const std::uint32_t width = 4000, height = 3000;
    const std::string directory = makeTempDirectory();
    for (const std::string name : {"photo.bmp", "photo.gif"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(writeNoisyPhoto(directory + "/" + name, width, height));
        expectResampledFromRows(directory, name, width, height);
    }
    ASSERT_NO_FATAL_FAILURE(writeNoisyPhoto(directory + "/photo-interlaced.gif", width, height));
    expectResampledFromRows(directory, "photo-interlaced.gif", width, height, 0.5);
}

// Tiny files claiming the largest screen: on a pegboard they cost the rows,
// not the picture.
TEST(PictureLimit, TinyFilesOfHugePicturesOnAPegboardTakeLittleMemory)
{
    const std::string directory = makeTempDirectory();
    // A 16384 × 16384 screen and one pixel of image.
    std::string gif = "GIF89a";
    gif += std::string("\0\x40\0\x40\x80\0\0", 7) + std::string("\0\0\0\xFF\xFF\xFF", 6);
    gif += std::string("\x2C\0\0\0\0\1\0\1\0\0\2\2\x4C\x01\0;", 16);
    // RLE8 of 16384 × 16384: a run on the bottom row and a move to the top.
    std::string rle = std::string("\x05\x01", 2);
    for (int i = 0; i < 64; ++i)
        rle += std::string("\0\2\0\xFF", 4);
    rle += std::string("\x03\x01\0\1", 4);
    std::string bmp = "BM";
    put(bmp, 62 + std::uint32_t(rle.size()), 4);
    put(bmp, 0, 4);
    put(bmp, 62, 4);
    for (const std::uint32_t field : {40u, 16384u, 16384u})
        put(bmp, field, 4);
    put(bmp, 1, 2);
    put(bmp, 8, 2);
    put(bmp, 1, 4);
    for (const std::uint32_t field : {std::uint32_t(rle.size()), 0u, 0u, 2u, 0u})
        put(bmp, field, 4);
    bmp += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8) + rle;
    // Dithering in CIELAB weighs every colour it wants against the palette:
    // the empty screen's errors once ran it for minutes.
    const std::vector<std::vector<std::string>> choices = {{"palettes/hama.txt"},
                                                           {"brands/artkal-s.txt", "--dithering", "--perceptual"}};
    for (const auto& [name, file] : {std::pair{"huge.gif", gif}, std::pair{"huge.bmp", bmp}}) {
        writeFile(directory + "/" + name, file);
        for (const std::vector<std::string>& choice : choices) {
            SCOPED_TRACE(name + (" " + choice.back()));
            std::vector<std::string> arguments = {"picture", name, choice[0], "p.txt", "--pegboard", "square", "29"};
            arguments.insert(arguments.end(), choice.begin() + 1, choice.end());
            const RunResult result = runQuilto(arguments, directory);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_LT(result.cpuSeconds, 30.0);
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
            EXPECT_LT(result.peakKilobytes, 64 * 1024);
#endif
        }
    }
    EXPECT_LT(gif.size(), 40u);
    EXPECT_LT(bmp.size(), 1024u);
}
