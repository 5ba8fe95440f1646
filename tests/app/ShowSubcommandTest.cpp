// The show command run as a real process; its PNG files are read back with libpng.
#include "framework/core/Color.h"
#include "framework/core/CoverageShape.h"
#include "framework/image/ImageCanvas.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

using Rgb = std::array<int, 3>;

// Pixels addressed as the command's image buffer stores them: row 0 is the file's bottom row.
struct Picture {
    // Both stay 0 when a file cannot be read, so a test that asserts the size first stops before
    // it calls at().
    std::uint32_t width = 0, height = 0;
    // Three bytes per pixel without row padding, the file's top row first.
    std::vector<std::uint8_t> bytes;

    // Turns the row around and has no bounds check: x and y must lie inside the picture. In a 5 ×
    // 5 picture at(0, 0) starts at byte (4 · 5 + 0) · 3 = 60, the first pixel of the last stored
    // row.
    Rgb at(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t start = (std::size_t(height - 1 - y) * width + x) * 3;
        return {bytes[start], bytes[start + 1], bytes[start + 2]};
    }
};

// Reads in the two steps of libpng's simplified interface: the first call takes the header, the
// second the pixels. A failure in either gives a picture of 0 × 0 instead of an exception.
Picture readPng(const std::string& path)
{
    png_image image{};
    // libpng checks the version and expects the rest of the structure to be zero before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format has to be set between the two calls: it makes libpng convert to 8-bit RGB, and
    // PNG_IMAGE_SIZE computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    picture.bytes.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, which at() relies on.
    if (png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr)) {
        picture.width = image.width;
        picture.height = image.height;
    }
    return picture;
}

const std::string palette = "r 1 0 0\ng 0 1 0\nb 0 0 1\nw 1 1 1\n";
// Grey is the default background of 0.5: 0.5 · 255 = 127.5 is stored as 127.
const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, grey{127, 127, 127};

// GoogleTest builds a new fixture for each test, so every test starts with its own directory and
// the plain palette. The command runs inside that directory, which is why file names are passed to
// it without a path.
class ShowCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = QuiltoTest::makeTempDirectory();
        writeFile(directory + "/palette.txt", palette);
    }

    // Replaces pattern.txt and puts the options after the four fixed arguments. Images of earlier
    // calls stay in the directory, so the exit code has to be checked before picture() is taken as
    // the result of this call.
    QuiltoTest::RunResult show(const std::string& pattern, std::vector<std::string> options,
                               const std::string& image = "out.png")
    {
        writeFile(directory + "/pattern.txt", pattern);
        std::vector<std::string> arguments{"show", "palette.txt", "pattern.txt", image};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runQuilto(arguments, directory);
    }

    Picture picture(const std::string& name = "out.png") { return readPng(directory + "/" + name); }
    bool exists(const std::string& name) { return std::filesystem::exists(directory + "/" + name); }

    std::string directory;
};

} // namespace

TEST_F(ShowCommand, SingleBeadIsTheRasterizedDiscOnGrey)
{
    const auto result = show("square\n\nb\n\n", {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Picture image = picture();
    ASSERT_EQ(image.width, 5u);
    ASSERT_EQ(image.height, 5u);

    // The same disc drawn in process: radius 2 about (2.5, 2.5) on the default background.
    ZARV::Image::ImageMetadata metadata(5, 5, 3, 24);
    // 5 · 5 pixels of 3 bytes each are 75 bytes.
    ZARV::IncrementalBuffer expected(75, 75);
    ZARV::Image::ImageCanvas canvas(expected, metadata);
    // The background has to be there before the disc is drawn, since pixels on the disc's edge mix
    // its colour with what lies beneath.
    canvas.fill(ZARV::Color(0.5f, 0.5f, 0.5f));
    ZARV::CoverageShape shape;
    shape.addEllipse(ZARV::Hyperellipsoid<2, float>({2.5f, 2.5f}, {2.0f, 2.0f}));
    shape.clip(ZARV::Hyperrectangle<2, int>({0, 0}, {5, 5}));
    canvas.draw(shape, ZARV::Color(0.0f, 0.0f, 1.0f));
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) {
            // The buffer is read with row 0 first, while at() counts from the file's bottom row.
            // The disc is symmetric about the middle row, so this test alone would not notice a
            // flipped image.
            const std::uint8_t* p = expected.constData() + (y * 5 + x) * 3;
            EXPECT_EQ(image.at(x, y), (Rgb{p[0], p[1], p[2]})) << x << ", " << y;
        }
    // The corner of pixel (0, 0) nearest to the centre is (1, 1), at a distance of 1.5 · √2 ≈
    // 2.12. That is beyond the radius of 2, so the pixel is pure background.
    EXPECT_EQ(image.at(0, 0), grey);
    EXPECT_EQ(image.at(2, 2), blue);
}

TEST_F(ShowCommand, DiscModeSizesTheImageByThePitchAndFlipsRows)
{
    struct Case {
        const char* size;
        std::uint32_t width, height;
    };
    // 1.25 · P · cells, rounded up.
    for (const Case c : {Case{"8", 30, 20}, Case{"3", 12, 8}, Case{"1.6", 6, 4}}) {
        // Size 3 gives a pitch of 3.75, so 11.25 × 7.5 becomes 12 × 8. Sizes 8 and 1.6 give
        // pitches of 10 and 2, where rounding up must not add a pixel.
        const auto result = show("square\n\nrgb\nw.r\n\n", {"-s", c.size});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Picture image = picture();
        EXPECT_EQ(image.width, c.width) << c.size;
        EXPECT_EQ(image.height, c.height) << c.size;
    }

    show("square\n\nrgb\nw.r\n\n", {"-s", "8"});
    const Picture image = picture();
    // Cell (i, j) is centred at X = 10 · (i + 0.5), Y = 20 − 10 · (j + 0.5); pattern row 0 is the file's top row.
    auto centre = [&](unsigned i, unsigned j) { return image.at(10 * i + 5, 20 - (10 * j + 5)); };
    // Cell (0, 0) is looked up at (5, 15), in the upper half of the image; without the flip it
    // would show the white of the second pattern row.
    EXPECT_EQ(centre(0, 0), red);
    EXPECT_EQ(centre(1, 0), green);
    EXPECT_EQ(centre(2, 0), blue);
    EXPECT_EQ(centre(0, 1), white);
    // The free cell in the middle of the second row shows the default background.
    EXPECT_EQ(centre(1, 1), grey);
    EXPECT_EQ(centre(2, 1), red);
    // Opposite corners of the image lie outside the discs and so keep the background.
    EXPECT_EQ(image.at(0, 0), grey);
    EXPECT_EQ(image.at(29, 19), grey);
}

TEST_F(ShowCommand, NearestCellModePaintsEveryPixel)
{
    // Four blocks of one colour each, so every image corner belongs to another block; the last
    // cell is free.
    const std::string pattern = "square\n\nrrgg\nrrgg\nbbww\nbbw.\n\n";
    // The background is out of range on purpose: 2 and -1 are clamped to 1 and 0. The -1 also has
    // to be read as a value and not as an option.
    const auto result = show(pattern, {"-s", "1", "--background", "2", "-1", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Picture image = picture();
    // Four cells at a pitch of 1.25 make exactly 5 pixels.
    ASSERT_EQ(image.width, 5u);
    ASSERT_EQ(image.height, 5u);
    // Image row 0 shows pattern row 3, the top row of the file; the free cell takes the clamped background.
    EXPECT_EQ(image.at(0, 0), blue);
    EXPECT_EQ(image.at(4, 0), (Rgb{255, 0, 127}));
    EXPECT_EQ(image.at(0, 4), red);
    EXPECT_EQ(image.at(4, 4), green);

    // 1.5 still selects this mode, whose pixels all hold a cell colour; just above it disc edges are blended.
    auto blendedPixels = [&](const char* size) {
        // No background is given here, so the free cell is the default grey, which the count below
        // has to accept as a cell colour.
        show(pattern, {"-s", size});
        const Picture image = picture();
        int blended = 0;
        for (std::uint32_t y = 0; y < image.height; ++y)
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const Rgb p = image.at(x, y);
                // The condition is a bool, so each pixel that matches none of the five colours
                // adds one.
                blended += p != red && p != green && p != blue && p != white && p != grey;
            }
        return blended;
    };
    EXPECT_EQ(blendedPixels("1.5"), 0);
    EXPECT_GT(blendedPixels("1.51"), 0);
    // Reads the image of the last run, the one at 1.51: 1.25 · 1.51 · 4 = 7.55 is rounded up to 8.
    // Another call to show() in between would change what is checked.
    EXPECT_EQ(picture().width, 8u);
}

TEST_F(ShowCommand, FreeSymbolsShowTheBackgroundInDiscMode)
{
    // The palette has no x, so the command must treat that cell as free and not refuse the
    // pattern.
    const auto result = show("square\n\nxr\n\n", {"--background", "2", "-1", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Picture image = picture();
    // Two cells at the default pitch of 5 pixels; columns 2 and 7 are their middles.
    ASSERT_EQ(image.width, 10u);
    EXPECT_EQ(image.at(2, 2), (Rgb{255, 0, 127}));
    EXPECT_EQ(image.at(7, 2), red);
}

TEST_F(ShowCommand, WritesOneFilePerLayer)
{
    // An empty line ends a layer. The third layer is two cells wide, so its image must be sized by
    // itself and not like the first.
    const auto result = show("square\n\nr\n\ng\n\nbb\n\n", {}, "board.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(picture("board.png").at(2, 2), red);
    EXPECT_EQ(picture("board_1.png").at(2, 2), green);
    EXPECT_EQ(picture("board_2.png").width, 10u);
    // The number starts at 1 with the second layer, so three layers end at _2.
    EXPECT_FALSE(exists("board_3.png"));

    ASSERT_EQ(show("square\n\nr\n\ng\n\nb\n\n", {}, "out.ppm").exitCode, 0);
    // The first eight bytes are the magic number, both dimensions and the first digit of the
    // maximum 255.
    for (const char* name : {"out.ppm", "out_1.ppm", "out_2.ppm"})
        EXPECT_EQ(QuiltoTest::readFile(directory + "/" + name).substr(0, 8), "P6\n5\n5\n2") << name;
}

TEST_F(ShowCommand, RefusesUnsupportedNamesAndUnopenableFiles)
{
    auto result = show("square\n\nr\n\n", {}, "out");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "out is not a supported format. \n");
    result = show("square\n\nr\n\n", {}, "out.gif");
    EXPECT_EQ(result.err, "out.gif is not a supported format. \n");

    result = show("square\n\nr\n\n", {}, "missing/out.png");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open missing/out.png: there is no folder missing\n");

    result = show("square\n\nr\n\n", {"-s", "0"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(exists("out.png"));
}

TEST_F(ShowCommand, GreyAndBitmapImagesHoldTheLumaOfTheColourImage)
{
    // Rec. 601 integer luma of each colour pixel; a bitmap's set bit (black) marks a luma below 128.
    auto luma = [](const std::string& rgb, std::size_t pixel) {
        // Bytes above 127 would be negative where char is signed, and spoil the weighted sum.
        const auto at = [&](std::size_t c) { return unsigned(static_cast<unsigned char>(rgb[pixel * 3 + c])); };
        // Adding 500 rounds to the nearest level. Pure red gives (299 · 255 + 500) / 1000 = 76.
        return (299 * at(0) + 587 * at(1) + 114 * at(2) + 500) / 1000;
    };
    const std::string pattern = "square\n\nrgbw\n.wrb\n\n";
    // Size 1 paints nearest cells and size 4 draws discs, so both ways of rendering are compared,
    // the second with blended edge pixels.
    for (const char* size : {"1", "4"}) {
        ASSERT_EQ(show(pattern, {"-s", size}, "out.ppm").exitCode, 0);
        ASSERT_EQ(show(pattern, {"-s", size}, "out.pgm").exitCode, 0);
        // The upper-case extension must select the bitmap format as well.
        ASSERT_EQ(show(pattern, {"-s", size}, "out.PBM").exitCode, 0);
        const std::string colour = QuiltoTest::readFile(directory + "/out.ppm");
        const std::string grey = QuiltoTest::readFile(directory + "/out.pgm");
        const std::string bitmap = QuiltoTest::readFile(directory + "/out.PBM");
        // Four by two cells: a pitch of 1.25 gives 5 × 2.5, rounded up to 5 × 3, and a pitch of 5
        // gives 20 × 10.
        const unsigned width = std::string(size) == "1" ? 5 : 20, height = std::string(size) == "1" ? 3 : 10;
        const std::string dimensions = std::to_string(width) + "\n" + std::to_string(height) + "\n";
        const std::string colourHeader = "P6\n" + dimensions + "255\n", greyHeader = "P5\n" + dimensions + "255\n";
        ASSERT_EQ(colour.substr(0, colourHeader.size()), colourHeader);
        ASSERT_EQ(grey.substr(0, greyHeader.size()), greyHeader);
        // A bitmap header has no line for the maximum value, so only the three bytes of the magic
        // number line are added to the dimensions.
        ASSERT_EQ(bitmap.substr(0, dimensions.size() + 3), "P4\n" + dimensions);
        const std::string rgb = colour.substr(colourHeader.size());
        const std::string levels = grey.substr(greyHeader.size()), bits = bitmap.substr(dimensions.size() + 3);
        // Each bitmap row is filled up to a whole byte: 5 pixels take 1 byte and 20 pixels take 3.
        const unsigned rowBytes = (width + 7) / 8;
        ASSERT_EQ(levels.size(), std::size_t(width) * height);
        ASSERT_EQ(bits.size(), std::size_t(rowBytes) * height);
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const std::size_t pixel = std::size_t(y) * width + x;
                const unsigned expected = luma(rgb, pixel);
                EXPECT_EQ(unsigned(static_cast<unsigned char>(levels[pixel])), expected)
                    << size << ": " << x << ", " << y;
                // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of the row's
                // second byte.
                const bool black = (static_cast<unsigned char>(bits[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
                EXPECT_EQ(black, expected < 128) << size << ": " << x << ", " << y;
            }
    }
    // The weights themselves: the five pixels of the top row show red, red, green, blue and white.
    ASSERT_EQ(show("square\n\nrgbw\n\n", {"-s", "1"}, "row.pgm").exitCode, 0);
    // The header P5, 5, 2, 255 with its line ends takes 11 bytes, so the five bytes after it are
    // the top row: 76, 76, 150, 29 and 255.
    EXPECT_EQ(QuiltoTest::readFile(directory + "/row.pgm").substr(11, 5), "\x4c\x4c\x96\x1d\xff");
}

TEST_F(ShowCommand, NeedsLittleMoreMemoryThanTheLargestImage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // At bead size 150 the layers give images of 68 MiB and 85 MiB; the second
    // one must not be kept beside the first, nor be copied for writing.
    std::string layers = "square\n\n";
    // The pitch is 187.5 pixels: 26 cells give 4875 pixels a side, 29 cells give 5437.5, rounded
    // up to 5438.
    for (const auto& [size, symbol] : {std::pair{26, 'r'}, std::pair{29, 'b'}}) {
        for (int row = 0; row < size; ++row)
            layers += std::string(std::size_t(size), symbol) + "\n";
        layers += "\n";
    }
    writeFile(directory + "/big.txt", layers);
    for (const char* image : {"big.ppm", "big.pgm", "big.png"}) {
        // The limit is in KiB, about 130 MiB: enough for the larger image and the program, but
        // less than the 153 MiB of both images together. It is set in the child shell and so does
        // not bind the test process; exec makes the program's exit status the one that system()
        // reports.
        const std::string command = "cd '" + directory +
                                    "' && ulimit -v 133000 && exec '" QUILTO_BINARY "' show palette.txt big.txt " +
                                    image + " -s 150 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << image;
    }
    // One byte per pixel after a header of 17 bytes. The size shows that the second layer was
    // written completely.
    EXPECT_EQ(QuiltoTest::readFile(directory + "/big_1.pgm").size(), std::size_t(5438) * 5438 + 17);
#endif
}

TEST_F(ShowCommand, PatternsOverAMillionRowsLongArePaintedCellByCell)
{
    // 2^20 + 1 rows: the first 524289 rows in the file blue, the others red. At
    // one pixel per bead the image is 2 × 1310722, and the colours meet where
    // the pitch of 1.25 pixels puts the middle between the two halves.
    const std::size_t rows = (1u << 20) + 1, blueRows = rows - (1u << 19);
    std::string pattern = "square\n\n";
    for (std::size_t row = 0; row < rows; ++row)
        pattern += row < blueRows ? "b\n" : "r\n";
    // 1.25 · 1048577 = 1310721.25 is rounded up to 1310722 rows, and the single column of 1.25
    // pixels to 2.
    const auto result = show(pattern + "\n", {"-s", "1"}, "tall.ppm");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string image = QuiltoTest::readFile(directory + "/tall.ppm");
    const std::string header = "P6\n2\n1310722\n255\n";
    ASSERT_EQ(image.substr(0, header.size()), header);
    ASSERT_EQ(image.size(), header.size() + 2 * 1310722 * 3);
    // The 524288 red rows take 524288 · 1.25 = 655360 image rows at the bottom, and 1310722 −
    // 655360 = 655362.
    const std::size_t firstRed = 655362;
    for (std::size_t y = 0; y < 1310722; ++y) {
        // The length of 6 is needed because the literals contain zero bytes, at which a string
        // built from the bare literal would end.
        const std::string expected =
            y < firstRed ? std::string("\0\0\xff\0\0\xff", 6) : std::string("\xff\0\0\xff\0\0", 6);
        // Stops at the first wrong row, since a shifted image could otherwise report over a
        // million of them.
        ASSERT_EQ(image.compare(header.size() + y * 6, 6, expected), 0) << "image row " << y;
    }
}

TEST_F(ShowCommand, PngRowsGoToTheFileAsTheyAreCompressed)
{
    // 2000 × 2000 cells of 62 colours at random, painted at one pixel per
    // bead: a 2500 × 2500 image of 19 MB that compresses to about 12 MB.
    const std::string symbols = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string colours, pattern = "square\n\n";
    // The standard fixes the sequence of mt19937 for a given seed, so every run paints the same
    // pattern.
    std::mt19937 random(5);
    // The blue component i / 61 is different for each symbol, so no two colours are equal. Symbol
    // 5, for instance, gets 1/3, 5/6 and 5/61.
    for (std::size_t i = 0; i < symbols.size(); ++i)
        colours += std::string(1, symbols[i]) + " " + std::to_string(i % 4 / 3.0) + " " + std::to_string(i % 7 / 6.0) +
                   " " + std::to_string(i / 61.0) + "\n";
    for (int row = 0; row < 2000; ++row) {
        for (int column = 0; column < 2000; ++column)
            pattern += symbols[random() % symbols.size()];
        pattern += "\n";
    }
    // Replaces the palette that SetUp wrote; the runs below need all 62 symbols.
    writeFile(directory + "/palette.txt", colours);
    const auto result = show(pattern + "\n", {"-s", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The image, the pattern and the program; not the compressed image beside them.
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    const long imageKilobytes = 2500l * 2500 * 3 / 1024, patternKilobytes = long(pattern.size() / 1024);
    // The limit is about 18310 + 3908 + 8192 = 30410 KiB. Keeping the 12 MB of compressed data as
    // well would exceed it even before the program's own memory is counted.
    EXPECT_LT(result.peakKilobytes, imageKilobytes + patternKilobytes + 8 * 1024);
#endif

    // The image data spread over several chunks reads as the image itself.
    const Picture image = picture();
    ASSERT_EQ(image.width, 2500u);
    ASSERT_EQ(image.height, 2500u);
    // The same pattern as PPM is the reference: its pixels are uncompressed and in the same
    // top-down order as the rows libpng returned.
    ASSERT_EQ(show(pattern + "\n", {"-s", "1"}, "out.ppm").exitCode, 0);
    const std::string ppm = QuiltoTest::readFile(directory + "/out.ppm");
    const std::string header = "P6\n2500\n2500\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 19 MB.
    EXPECT_TRUE(std::string(image.bytes.begin(), image.bytes.end()) == ppm.substr(header.size()));
}

TEST_F(ShowCommand, EachLayersFileLetsGoOfItsBufferWhenClosed)
{
    // 1000 layers of one bead: each file's write buffer of 64 KiB, kept until
    // the last file is written, came to 63 MiB.
    std::string pattern = "square\n\n";
    for (int layer = 0; layer < 1000; ++layer)
        pattern += "r\n\n";
    std::filesystem::create_directory(directory + "/layers");
    const auto result = show(pattern, {"-s", "1"}, "layers/bead.png");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(exists("layers/bead_999.png"));
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    EXPECT_LT(result.peakKilobytes, 32 * 1024) << "peak " << result.peakKilobytes << " KB";
#endif
}

TEST_F(ShowCommand, APngIsDrawnAndCompressedABandOfRowsAtATime)
{
    // 100 × 100 beads at 50 pixels each: an image of 6250 × 6250 pixels, 112 MiB.
    std::mt19937 random(3);
    std::string pattern = "square\n\n";
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 100; ++column)
            pattern += "rgb"[random() % 3];
        pattern += "\n";
    }
    const auto result = show(pattern + "\n", {"-s", "50"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Picture image = picture();
    EXPECT_EQ(image.width, 6250u);
    EXPECT_EQ(image.height, 6250u);
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    EXPECT_LT(result.peakKilobytes, 32 * 1024) << "peak " << result.peakKilobytes << " KB";
#endif
    // The same pixels as the image drawn whole, as a PPM is.
    ASSERT_EQ(show(pattern + "\n", {"-s", "50"}, "out.ppm").exitCode, 0);
    const std::string whole = QuiltoTest::readFile(directory + "/out.ppm");
    const std::string header = "P6\n6250\n6250\n255\n";
    ASSERT_EQ(whole.substr(0, header.size()), header);
    EXPECT_TRUE(whole.compare(header.size(), std::string::npos, std::string(image.bytes.begin(), image.bytes.end())) ==
                0);
}

// Ironed beads touch their neighbours: colour between two beads, the
// background only where four round corners meet, a dimple at the centre.
TEST_F(ShowCommand, FusedBeadsTouchAndHaveADimple)
{
    const std::string pattern = "square\n\nrb\nbr\n\n";
    ASSERT_EQ(show(pattern, {"-s", "16", "--background", "1", "1", "1", "--fused"}).exitCode, 0);
    const Picture fused = picture();
    // Two beads of 20 pixels a side, their centres at 10 and 30.
    ASSERT_EQ(fused.width, 40u);
    ASSERT_EQ(fused.height, 40u);
    const auto isShadeOf = [](const Rgb& pixel, const Rgb& colour) {
        for (int c = 0; c < 3; ++c)
            if ((colour[c] == 0) != (pixel[c] == 0) || (colour[c] != 0 && pixel[c] < 150))
                return false;
        return true;
    };
    for (const std::uint32_t y : {10u, 30u})
        for (const std::uint32_t x : {19u, 20u}) {
            // Left of the seam is the left bead's colour, right of it the right one's.
            const Rgb left = fused.at(9, y), right = fused.at(31, y);
            EXPECT_TRUE(isShadeOf(fused.at(x, y), x == 19 ? left : right)) << x << ", " << y;
            EXPECT_NE(fused.at(x, y), white);
        }
    for (const std::uint32_t x : {19u, 20u})
        for (const std::uint32_t y : {19u, 20u})
            EXPECT_EQ(fused.at(x, y), white) << x << ", " << y;
    // The dimple is darker than the bead around it, in the bead's own colour.
    const Rgb centre = fused.at(10, 10), beside = fused.at(14, 10);
    EXPECT_TRUE(isShadeOf(beside, centre[0] > 0 ? red : blue));
    EXPECT_LT(std::max({centre[0], centre[1], centre[2]}), std::max({beside[0], beside[1], beside[2]}));

    // Unironed beads stand apart.
    ASSERT_EQ(show(pattern, {"-s", "16", "--background", "1", "1", "1"}).exitCode, 0);
    EXPECT_EQ(picture().at(20, 10), white);
}
