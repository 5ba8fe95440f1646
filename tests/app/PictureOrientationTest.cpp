// picture and palette work on a photo turned upright by its recorded
// orientation, run as real processes.
#include "app/commands/QuiltoSubcommand.h"
#include "tests/app/PictureFiles.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

using namespace QuiltoTest;

namespace {

class PictureOrientationTest : public ::testing::Test {
protected:
    void SetUp() override { directory = makeTempDirectory(); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // The pattern picture makes of the file, or the error text when it fails.
    std::string pattern(const std::string& name, const std::string& file, std::vector<std::string> options = {})
    {
        writeFile(path(name), file);
        writeFile(path("palette.txt"), greyPalette());
        std::vector<std::string> arguments = {"picture", path(name), path("palette.txt"), path("out.txt")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult result = runQuilto(arguments);
        return result.exitCode == 0 ? readFile(path("out.txt")) : result.err;
    }

    std::string palette(const std::string& name, const std::string& file)
    {
        writeFile(path(name), file);
        const RunResult result = runQuilto({"palette", path(name), path("palette-out.txt")});
        return result.exitCode == 0 ? readFile(path("palette-out.txt")) : result.err;
    }

    std::string directory;
};

std::string orientation(const std::string& value) { return "\"orientation\"=\"" + value + "\"\n"; }

// Shown as a file means it, top row first: symbols 2 3 4 over 5 6 7.
const Rows stored = {{50, 51, 52}, {53, 54, 55}};

} // namespace

TEST_F(PictureOrientationTest, EveryOrientationIsShownUpright)
{
    const struct {
        std::string value;
        std::vector<std::string> upright;
    } cases[] = {
        {"", {"234", "567"}},      {"1", {"234", "567"}},     {"9", {"234", "567"}},     {"06", {"234", "567"}},
        {"2", {"432", "765"}},     {"3", {"765", "432"}},     {"4", {"567", "234"}},     {"5", {"25", "36", "47"}},
        {"6", {"52", "63", "74"}}, {"7", {"74", "63", "52"}}, {"8", {"47", "36", "25"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pattern("in.zarv", native(stored, 1, c.value.empty() ? "" : orientation(c.value))),
                  patternText("square", c.upright))
            << "orientation " << c.value;
    // No entry at all.
    EXPECT_EQ(pattern("in.zarv", native(stored, 1)), patternText("square", {"234", "567"}));
    // A single column becomes a single row.
    const Rows column = {{50}, {51}, {52}};
    EXPECT_EQ(pattern("in.zarv", native(column, 1, orientation("6"))), patternText("square", {"432"}));
    EXPECT_EQ(pattern("in.zarv", native(column, 1, orientation("8"))), patternText("square", {"234"}));
}

TEST_F(PictureOrientationTest, CropsAndPositionsCountInTheUprightPicture)
{
    const std::string turned = native(stored, 1, orientation("6"));
    // The left column of the upright picture, and its bottom-left pixel (7) as the transparent colour.
    EXPECT_EQ(pattern("in.zarv", turned, {"--crop", "0", "0", "1", "3"}), patternText("square", {"5", "6", "7"}));
    EXPECT_EQ(pattern("in.zarv", turned, {"--transparent-position", "0", "0", "--transparent-threshold", "0"}),
              patternText("square", {"52", "63", ".4"}));
    // The upright picture is 2 wide and 3 high, so the stored shape's crop no longer fits.
    EXPECT_NE(pattern("in.zarv", turned, {"--crop", "0", "0", "3", "1"}).find("BoundException<int>"),
              std::string::npos);
}

TEST_F(PictureOrientationTest, PaletteWalksTheUprightPicture)
{
    const Rows upright = {{53, 50}, {54, 51}, {55, 52}};
    const std::string expected = palette("upright.pgm", pgm(upright));
    EXPECT_EQ(expected.substr(0, 2), "0 ");
    EXPECT_EQ(palette("in.zarv", native(stored, 1, orientation("6"))), expected);
    EXPECT_NE(palette("in.zarv", native(stored, 1)), expected);
}

// An APP1 Exif segment whose only tag is the orientation.
std::vector<std::uint8_t> exifOrientation(std::uint8_t value)
{
    const std::vector<std::uint8_t> tiff = {'I',  'I',  42, 0, 8, 0, 0, 0, // little-endian header, IFD at 8
                                            1,    0,                       // one entry
                                            0x12, 0x01, 3,  0, 1, 0, 0, 0, value, 0, 0, 0, // 0x0112 SHORT 1
                                            0,    0,    0,  0};                            // no further IFD
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = std::uint8_t(length >> 8);
    segment[3] = std::uint8_t(length);
    return segment;
}

TEST_F(PictureOrientationTest, JpegWithExifOrientationMatchesTheSameJpegTurnedByHand)
{
    // A grey photo 12 wide and 8 high, stored lying on its side.
    JPEGOracle::Picture lying{12, 8, 1, {}};
    for (std::uint32_t y = 0; y < lying.height; ++y)
        for (std::uint32_t x = 0; x < lying.width; ++x)
            lying.samples.push_back(std::uint8_t(60 + 4 * x + (y * 7) % 9));
    const std::vector<std::uint8_t> plain = JPEGOracle::encode(lying, {});
    // libjpeg writes the Exif segment right after its JFIF one.
    ASSERT_TRUE(plain.size() > 20 && plain[2] == 0xFF && plain[3] == 0xE0);
    const std::size_t afterJfif = 4 + (std::size_t(plain[4]) << 8 | plain[5]);
    std::vector<std::uint8_t> withExif(plain.begin(), plain.begin() + long(afterJfif));
    const std::vector<std::uint8_t> exif = exifOrientation(6);
    withExif.insert(withExif.end(), exif.begin(), exif.end());
    withExif.insert(withExif.end(), plain.begin() + long(afterJfif), plain.end());

    const std::string bytes(withExif.begin(), withExif.end());
    writeFile(path("photo.jpg"), bytes);
    Quilto::ImageRequest request;
    request.format = path("photo.jpg");
    ASSERT_TRUE(Quilto::QuiltoSubcommand::loadImage(path("photo.jpg"), request));
    ASSERT_TRUE(request.metadata.has("orientation"));
    ASSERT_EQ(request.metadata.get("orientation"), "6");

    // Our own decode of the same data, turned 90 degrees clockwise.
    const JPEGOracle::Picture decoded = JPEGOracle::importBytes(plain);
    Rows upright(decoded.width, std::vector<std::uint8_t>(decoded.height));
    for (std::uint32_t r = 0; r < decoded.width; ++r)
        for (std::uint32_t c = 0; c < decoded.height; ++c)
            upright[r][c] = decoded.samples[std::size_t(decoded.height - 1 - c) * decoded.width + r];

    EXPECT_EQ(pattern("photo.jpg", bytes), pattern("upright.pgm", pgm(upright)));
    EXPECT_EQ(pattern("photo.jpg", bytes, {"--pegboard", "square", "5"}),
              pattern("upright.pgm", pgm(upright), {"--pegboard", "square", "5"}));
    EXPECT_EQ(palette("photo.jpg", bytes), palette("upright.pgm", pgm(upright)));
}
