// PngSuite, the conformance set for PNG decoders: every valid file decodes,
// through the importer and the pixel view, to the pixels libpng gives; every
// broken one ends in a framework exception.
#include "app/picture/RgbPicture.h"
#include "tests/png/PNGTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace PNGTest;

namespace {

// Compares the decoder with libpng over a directory of sample files, split by name into valid and
// broken ones. Valid files go through the importer and the pixel view and are matched sample by
// sample against libpng's 8-bit RGBA rows; broken ones must give the exact message listed for
// them. Both tests skip when the directory is absent, and check that before listing it, because
// iterating a missing directory throws.
const std::filesystem::path suite = QUILTO_SOURCE_DIR "/../shared/corpus/pngsuite";

// A leading x in the name marks a broken file, and comparing that with the flag lets one loop
// serve both sets.
std::vector<std::filesystem::path> suiteFiles(bool broken)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting keeps the order of failures the same
    // between runs.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pixel view of the file as the importer hands it over.
ZARV::Signal<3, unsigned char> view(const Bytes& file)
{
    Decoded decoded = decode(file);
    Quilto::ImageRequest request;
    request.metadata = decoded.metadata;
    request.data.assign(decoded.data.data(), std::uint32_t(decoded.data.size()));
    return Quilto::rgbPicture(request);
}

} // namespace

TEST(PngSuite, ValidFilesGiveLibpngsPixels)
{
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "PngSuite not found at " << suite;
    }
    const auto files = suiteFiles(false);
    // Without a fixed count, an empty or partly copied directory would pass, since the loop would
    // have less or nothing to compare.
    EXPECT_EQ(files.size(), 162u);
    unsigned identical = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const Bytes file = readBytes(path);
        Picture reference;
        ASSERT_TRUE(readWithLibpng(file, reference, Transform::Rgba8));
        const auto picture = view(file);
        // Dimensions run channels, width, height, with the channels of a pixel adjacent in memory.
        // With width 32 and 3 channels, pixel x 2 of row y 1 starts at (32 + 2) * 3 = 102.
        const auto size = picture.dimensions();
        ASSERT_EQ(size[1], reference.width);
        ASSERT_EQ(size[2], reference.height);
        const unsigned channels = size[0];
        ASSERT_TRUE(channels == 3 || channels == 4);
        // The view's rows are stored bottom first; libpng's come top first.
        bool same = true;
        for (std::uint32_t y = 0; y < reference.height && same; ++y) {
            // For a height of 3, view row 0 is compared with libpng's row 2.
            const Bytes& row = reference.rows[reference.height - 1 - y];
            for (std::uint32_t x = 0; x < reference.width && same; ++x) {
                const unsigned char* pixel = picture.data() + (std::size_t(y) * reference.width + x) * channels;
                for (unsigned c = 0; c < 4; ++c) {
                    // Without an alpha channel the file has no transparency.
                    const unsigned expected = row[std::size_t(x) * 4 + c];
                    const unsigned actual = c < channels ? pixel[c] : 255;
                    if (actual != expected) {
                        // This failure doesn't end the test, so the remaining files are still
                        // compared. The break leaves only the channel loop; clearing the flag ends
                        // the other two, giving one report per file. The y shown counts from the
                        // bottom.
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << c << ": " << actual
                                      << " instead of " << expected;
                        same = false;
                        break;
                    }
                }
            }
        }
        identical += same;
    }
    EXPECT_EQ(identical, files.size());
}

TEST(PngSuite, BrokenFilesAreRefused)
{
    if (!std::filesystem::is_directory(suite)) {
        GTEST_SKIP() << "PngSuite not found at " << suite;
    }
    const std::string png = "png : ";
    // The two color type messages carry no prefix and end in a space, which the exact comparison
    // needs.
    const std::map<std::string, std::string> expected = {
        {"xc1n0g08.png", "No support for PNG color type 1. "},
        {"xc9n2c08.png", "No support for PNG color type 9. "},
        {"xcrn0g04.png", png + "signature missmatch"},
        {"xcsn0g01.png", png + "chunk crc missmatch"},
        {"xd0n2c08.png", png + "bit depth 0 with color type 2"},
        {"xd3n2c08.png", png + "bit depth 3 with color type 2"},
        {"xd9n2c08.png", png + "bit depth 99 with color type 2"},
        {"xdtn0g01.png", png + "missing image data"},
        {"xhdn0g08.png", png + "chunk crc missmatch"},
        {"xlfn0g04.png", png + "signature missmatch"},
        {"xs1n0g01.png", png + "signature missmatch"},
        {"xs2n0g01.png", png + "signature missmatch"},
        {"xs4n0g01.png", png + "signature missmatch"},
        {"xs7n0g01.png", png + "signature missmatch"},
    };
    std::map<std::string, std::string> refused;
    for (const auto& path : suiteFiles(true)) {
        refused[path.filename().string()] = decodeError(readBytes(path));
    }
    // Comparing whole maps also catches a broken file that is missing or not listed. A file that
    // decodes shows up as "no exception".
    EXPECT_EQ(refused, expected);
}
