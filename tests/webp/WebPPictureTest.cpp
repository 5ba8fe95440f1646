// picture and palette read WebP files as the real program, by content
// whatever the name, and make of them what they make of the same pixels in
// a PNG file; damaged files are refused with nothing written.
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/webp/WebPTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace QuiltoTest;

namespace {

// Googletest builds a new fixture for each test, so each has its own directory. Inputs and results
// share it, and names passed to the program are the same ones used with write and output.
class WebPPictureTest : public ::testing::Test {
protected:
    void SetUp() override { directory = makeTempDirectory(); }

    // The output file of a run that must succeed.
    std::string output(const std::vector<std::string>& arguments, const std::string& name)
    {
        // EXPECT is used because ASSERT can't return from a function that has a result. The
        // program's error text becomes the failure message.
        const RunResult result = runQuilto(arguments, directory);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readFile(directory + "/" + name);
    }

    void write(const std::string& name, const std::string& content) { writeFile(directory + "/" + name, content); }

    std::string directory;
};

// A sprite: a ring of colours on a transparent background, with some
// partly transparent pixels.
WebPTest::Picture sprite()
{
    // The gradient supplies the colours only; its alpha is replaced for every pixel below.
    WebPTest::Picture p = WebPTest::gradient(37, 29, false, 11);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 18, dy = y - 14;
            std::uint8_t* q = p.at(x, y);
            // Squared distances from the centre (18, 14) avoid roots. The centre gets 128, (22,
            // 14) with 16 is already 255, and (28, 14) with 100 is transparent, as both limits are
            // exclusive.
            q[3] = dx * dx + dy * dy < 100 ? (dx * dx + dy * dy < 16 ? 128 : 255) : 0;
        }
    return p;
}

std::string png(const WebPTest::Picture& p)
{
    PNGTest::Picture picture;
    picture.width = std::uint32_t(p.width);
    picture.height = std::uint32_t(p.height);
    picture.colorType = PNG_COLOR_TYPE_RGBA;
    // Each row is cut out of the single pixel array: with 37 pixels a row, row 1 is bytes 148 up
    // to 296. Both pictures run top-down, so the order stays.
    for (int y = 0; y < p.height; ++y)
        picture.rows.emplace_back(p.rgba.begin() + std::ptrdiff_t(y) * p.width * 4,
                                  p.rgba.begin() + std::ptrdiff_t(y + 1) * p.width * 4);
    const PNGTest::Bytes file = PNGTest::writeWithLibpng(picture);
    return std::string(file.begin(), file.end());
}

} // namespace

TEST_F(WebPPictureTest, LosslessPicturesMatchThePngOfTheSamePixels)
{
    const WebPTest::Picture picture = sprite();
    write("sprite.png", png(picture));
    // The default options set `exact`, so libwebp keeps the colours beneath fully transparent
    // pixels. Without it the two files could differ there, and so could runs that don't treat
    // alpha as transparency.
    const std::string webp = WebPTest::encodeLossless(picture);
    write("sprite.webp", webp);
    // Named as something else, the content still decides.
    write("saved-as.png", webp);
    write("no-extension", webp);
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{"--transparent-alpha"}, {}, {"--pegboard", "square", "15"}}) {
        // Every run writes the same p.txt, so its content is returned as a string before the next
        // run replaces it.
        auto pattern = [&](const std::string& input) {
            std::vector<std::string> arguments = {"picture", input, "palettes/hama.txt", "p.txt"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            return output(arguments, "p.txt");
        };
        const std::string expected = pattern("sprite.png");
        EXPECT_EQ(pattern("sprite.webp"), expected);
        EXPECT_EQ(pattern("saved-as.png"), expected);
        EXPECT_EQ(pattern("no-extension"), expected);
    }
    // The transparent background really is left empty.
    const std::string transparent =
        output({"picture", "sprite.webp", "palettes/hama.txt", "p.txt", "--transparent-alpha"}, "p.txt");
    // Equal patterns alone would also pass if both formats had their background filled in.
    EXPECT_NE(transparent.find('.'), std::string::npos);
    EXPECT_EQ(output({"palette", "sprite.webp", "palette.txt"}, "palette.txt"),
              output({"palette", "sprite.png", "palette.txt"}, "palette.txt"));
}

TEST_F(WebPPictureTest, ExifOrientationTurnsThePictureUpright)
{
    // Unequal sides make a missing turn change the pattern's shape, and not just its colours.
    const WebPTest::Picture stored = WebPTest::gradient(7, 4, true, 9);
    // Orientation 6: the stored picture is shown turned 90 degrees clockwise.
    WebPTest::Picture upright{stored.height, stored.width, std::vector<std::uint8_t>(stored.rgba.size())};
    // Stored row y becomes column height - 1 - y, counted from the left. With height 4, the stored
    // top left pixel (0, 0) moves to (3, 0) and the bottom left one (0, 3) to (0, 0).
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x)
            std::copy_n(stored.rgba.begin() + (std::ptrdiff_t(y) * stored.width + x) * 4, 4,
                        upright.at(stored.height - 1 - y, x));
    // The explicit length is needed because the data contains zero bytes; without it the string
    // would end at the first one.
    const std::string exif("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    write("turned.webp", WebPTest::withExif(WebPTest::encodeLossless(stored), exif));
    // The PNG holds pixels already turned and no orientation, so the outputs agree only if the
    // program turns the WebP file itself.
    write("upright.png", png(upright));
    EXPECT_EQ(output({"picture", "turned.webp", "palettes/hama.txt", "p.txt"}, "p.txt"),
              output({"picture", "upright.png", "palettes/hama.txt", "p.txt"}, "p.txt"));
}

TEST_F(WebPPictureTest, DamagedFilesAreRefusedWithNothingWritten)
{
    // The first 20 bytes of the file are the RIFF header (12) and the chunk header (8), so the
    // bitstream starts at 20.
    const std::string webp = WebPTest::encodeLossless(sprite());
    // The first 20 bytes of the lossless bitstream in a file of their size.
    const std::string cutStream = "RIFF" + std::string("\x20\0\0\0WEBPVP8L\x14\0\0\0", 16) + webp.substr(20, 20);
    // The first file keeps its full RIFF size but only half its bytes, so the container check must
    // catch it. In the second both sizes agree with the content (32 after the first 8 bytes, 20 in
    // the chunk), so the fault appears only while decoding.
    const struct {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"cut.webp", webp.substr(0, webp.size() / 2), "webp : file ends before the RIFF size"},
        {"cut-stream.webp", cutStream, "webp : lossless data ends early"},
    };
    for (const auto& c : cases) {
        write(c.name, c.file);
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"picture", c.name, "palettes/hama.txt", "out.txt"}, {"palette", c.name, "out.txt"}}) {
            const RunResult result = runQuilto(arguments, directory);
            EXPECT_EQ(result.exitCode, 1) << c.name;
            // The message is searched for within the error output, so the program may print other
            // text around it.
            EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
            // All runs share one directory and output name, so a file left by any run also fails
            // those after it.
            EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt")) << c.name;
        }
    }
}
