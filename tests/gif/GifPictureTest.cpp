// GIF pictures through the real binary: a sprite with a transparent
// background gives what the same pixels as an RGBA PNG give, whatever the
// file is called, and damaged files are refused with nothing written.
#include "tests/gif/GifOracle.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QuiltoTest;
using GifTest::Bytes;

namespace {

// A ringed disc in four colours with index 0 transparent around it, the
// first frame of two, placed off the screen's corner.
GifTest::Animation sprite()
{
    // Frame columns 2 to 24 and rows 1 to 19 leave a border of the 27 by 21 screen uncovered, so
    // the decoded picture needs alpha for the border as well as for index 0.
    GifTest::Animation animation;
    animation.width = 27;
    animation.height = 21;
    // Indices 0 and 1 are both black, so the transparent surround and the opaque outer ring differ
    // in alpha alone. A reader that drops transparency would merge them.
    animation.globalColors = {{0, 0, 0}, {0, 0, 0}, {200, 30, 40}, {240, 200, 0}, {30, 60, 140}};
    GifTest::Frame frame;
    frame.left = 2;
    frame.top = 1;
    frame.width = 23;
    frame.height = 19;
    frame.transparent = 0;
    // Rows are stored in four passes, 0, 8, 16, then 4, 12 and so on, so a reader that takes them
    // in file order gives a scrambled disc.
    frame.interlaced = true;
    for (unsigned y = 0; y < frame.height; ++y)
        for (unsigned x = 0; x < frame.width; ++x) {
            // r is the squared distance from the centre (11, 9). The tests run from the outside
            // in, so the ring, 64 < r <= 81, wins over the band above row 6, and that band wins
            // over the inner spot.
            const int dx = int(x) - 11, dy = int(y) - 9, r = dx * dx + dy * dy;
            frame.indices.push_back(std::uint8_t(r > 81 ? 0 : r > 64 ? 1 : y < 6 ? 3 : r < 9 ? 4 : 2));
        }
    // The second frame is one flat colour at another position. If it were drawn over the first, or
    // read in its place, the comparison with the reference would fail.
    GifTest::Frame second = frame;
    second.left = second.top = 0;
    second.indices.assign(second.indices.size(), 4);
    animation.frames = {frame, second};
    return animation;
}

// The string is built from an iterator range, so zero bytes inside the picture are kept.
void write(const std::string& path, const Bytes& bytes) { writeFile(path, std::string(bytes.begin(), bytes.end())); }

// The same pixels, as libpng writes them.
Bytes asPng(const GifTest::Screen& screen)
{
    // Four channels become RGBA and anything else RGB, both with 8 bits a sample, matching the two
    // forms GifTest::decode returns.
    PNGTest::Picture picture{
        screen.width, screen.height, screen.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, {}, {}, {}};
    const std::size_t line = std::size_t(screen.width) * screen.channels;
    for (unsigned y = 0; y < screen.height; ++y)
        picture.rows.emplace_back(screen.pixels.begin() + std::ptrdiff_t(y * line),
                                  screen.pixels.begin() + std::ptrdiff_t((y + 1) * line));
    return PNGTest::writeWithLibpng(picture);
}

// Removes the output of an earlier run first, so a run that writes nothing cannot pass by leaving
// a stale file to be read back.
std::string run(const std::string& directory, std::vector<std::string> arguments, const std::string& output)
{
    std::filesystem::remove(directory + "/" + output);
    const RunResult result = runQuilto(arguments, directory);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return readFile(directory + "/" + output);
}

} // namespace

// giflib decodes the sprite and libpng writes those pixels as the reference, so the expected
// output does not depend on our own GIF reader.
TEST(GifPicture, TransparentSpriteGivesWhatItsPngGives)
{
    const std::string directory = makeTempDirectory();
    const Bytes gif = GifTest::encode(sprite());
    const std::optional<GifTest::Screen> screen = GifTest::decode(gif);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->channels, 4u);
    write(directory + "/sprite.gif", gif);
    // The same GIF bytes under a PNG name and an unknown extension: the format has to be found
    // from the content.
    write(directory + "/sprite-as.png", gif);
    write(directory + "/sprite.dat", gif);
    write(directory + "/reference.png", asPng(*screen));

    const std::vector<std::vector<std::string>> optionSets = {
        {"--transparent-alpha"},
        {"--transparent-alpha", "--pegboard", "square", "15"},
        {"--transparent-alpha", "--crop-transparent", "--sharp", "--pegboard", "square", "29"},
    };
    for (const auto& options : optionSets) {
        std::vector<std::string> reference = {"picture", "reference.png", "palettes/hama.txt", "p.txt"};
        reference.insert(reference.end(), options.begin(), options.end());
        const std::string expected = run(directory, reference, "p.txt");
        for (const std::string name : {"sprite.gif", "sprite-as.png", "sprite.dat"}) {
            std::vector<std::string> arguments = reference;
            // Just the input name changes. Options and output name stay those of the reference
            // run, so any difference in the text comes from reading the picture.
            arguments[1] = name;
            EXPECT_EQ(run(directory, arguments, "p.txt"), expected) << name << " " << options.back();
        }
    }
    // Pixel for pixel, the corner off the first frame and the ring's outside are empty pegs.
    const std::string pattern =
        run(directory, {"picture", "sprite.gif", "palettes/hama.txt", "p.txt", "--transparent-alpha"}, "p.txt");
    // The rows start after the first blank line. Each is 27 characters and a newline, hence the
    // stride of 28.
    const std::size_t rows = pattern.find("\n\n") + 2;
    EXPECT_EQ(pattern.substr(rows, 27), std::string(27, '.'));
    // Screen row 10 is frame row 9, through the disc's centre. The ring starts there at frame
    // column 2, where dx = -9 and r = 81, and the frame's left offset of 2 makes that column 4.
    EXPECT_EQ(pattern.substr(rows + 28 * 10, 27).find_first_not_of('.'), 4u);

    EXPECT_EQ(run(directory, {"palette", "sprite.gif", "colours.txt"}, "colours.txt"),
              run(directory, {"palette", "reference.png", "colours.txt"}, "colours.txt"));
}

TEST(GifPicture, DamagedFilesAreRefusedWithNothingWritten)
{
    const std::string directory = makeTempDirectory();
    const Bytes good = GifTest::encode(sprite());
    ASSERT_FALSE(good.empty());
    // With a minimum code size of 2, codes are 3 bits wide, lowest bits first: 4 is the clear code
    // and 7 shifted by 3 follows it, giving the byte 0x3C in a sub-block of two bytes.
    Bytes badCode = GifTest::withImageData(2, 2, {{1, 2, 3}, {4, 5, 6}},
                                           {2, 2, 0x04 | 0x07 << 3, 0x00, 0}); // clear, then code 7 before any string
    const struct {
        std::string name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"cut.gif", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
         "ZARV class ZARV::Migration::FormatException: gif : file ends in the image data\n"},
        {"code.gif", badCode, "ZARV class ZARV::Migration::FormatException: gif : LZW code 7 before any string\n"},
        {"huge.gif",
         {'G', 'I', 'F', '8', '7', 'a', 0x00, 0x80, 0x00, 0x80, 0, 0, 0},
         "ZARV class ZARV::Image::PictureSizeException: Picture of 32768 × 32768 pixels is larger than the limit of "
         "268435456 "
         "pixels.\n"},
        {"version.png",
         {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0},
         "ZARV class ZARV::Migration::FormatException: gif : signature is neither GIF87a nor GIF89a\n"},
    };
    for (const auto& c : cases) {
        write(directory + "/" + c.name, c.file);
        // Both commands read the picture, so each must fail with the same exit code and exactly
        // the same error text, and leave no output file.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"picture", c.name, "palettes/hama.txt", "out.txt"},
              std::vector<std::string>{"palette", c.name, "out.txt"}}) {
            const RunResult result = runQuilto(arguments, directory);
            EXPECT_EQ(result.exitCode, 1) << c.name;
            EXPECT_EQ(result.err, c.message) << c.name;
            EXPECT_FALSE(std::filesystem::exists(directory + "/out.txt")) << c.name;
        }
    }
}
