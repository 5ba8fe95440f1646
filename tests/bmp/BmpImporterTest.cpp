/*
 * Tests the BMP importer by decoding whole files and comparing either the pixels or the message
 * with which it refuses them. Some files are fixtures with a reference decoding next to them; the
 * others are built in memory from a BmpFile, whose fields a test changes before bytes() turns it
 * into a file. The helper decode gives the metadata and pixels, while refusal gives the message,
 * or "decoded" when there is none. The tests go from valid pictures through damaged ones to the
 * size limit and to recognition by content.
 */
#include "tests/bmp/BmpTestSupport.h"

#include "framework/codecs/Codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace BmpTest;

namespace {

// A 3 x 2 picture, top row first.
const std::array<std::array<std::uint8_t, 3>, 6> smallPicture = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}, {1, 2, 3}}};

// The small picture as 24-bit rows in stored order.
std::string smallRows(bool topDown)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < 2; ++y) {
        Bytes row;
        for (int x = 0; x < 3; ++x) {
            // Bottom-up files store the last picture row first: with two rows, stored row 0 is
            // picture row 1.
            const auto& rgb = smallPicture[std::size_t((topDown ? y : 1 - y) * 3 + x)];
            // BMP stores 24-bit pixels as blue, green, red.
            row.insert(row.end(), {rgb[2], rgb[1], rgb[0]});
        }
        rows.push_back(row);
    }
    // Three pixels take 9 bytes, which padding to a multiple of four makes 12.
    return paddedRows(rows);
}

// The assertions return from this helper only, so the caller carries on after a failure. They come
// first so that the pixel lookups stay inside a picture of the expected size.
void expectSmallPicture(const Decoded& decoded)
{
    ASSERT_EQ(decoded.metadata.width, 3u);
    ASSERT_EQ(decoded.metadata.height, 2u);
    ASSERT_EQ(decoded.metadata.channels, 3u);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) {
            const auto& rgb = smallPicture[y * 3 + x];
            EXPECT_EQ(decoded.pixel(x, y), Bytes(rgb.begin(), rgb.end())) << x << ", " << y;
        }
}

BmpFile rle(std::uint32_t compression, std::int32_t width, std::int32_t height, const Bytes& data)
{
    BmpFile file;
    file.width = width;
    file.height = height;
    // Compression 1 is RLE8 with one byte for each index; 2 is RLE4 with two indexes in a byte.
    file.depth = compression == 1 ? 8 : 4;
    file.compression = compression;
    // Entry 0 is an opaque black, which keeps a drawn pixel of index 0 distinct from a skipped,
    // transparent one. The valid indexes are 0 to 3.
    file.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    file.colorsUsed = 4;
    file.pixels.assign(data.begin(), data.end());
    return file;
}

// Four channels, since run-length pictures decode with alpha to show which pixels were skipped.
const Bytes transparent = {0, 0, 0, 0}, red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};

} // namespace

// ImageMagick's files of every depth and compression it writes, against its
// own decoding of them. It widens 5- and 6-bit fields by copying their top
// bits, which is up to 1 from the nearest level that the importer takes.
TEST(BmpImporter, ReadsTheReferenceEncodersFilesAsItsDecoderDoes)
{
    const struct {
        const char* name;
        std::uint32_t channels;
        int tolerance;
    } cases[] = {{"pal1", 3, 0},     {"pal4", 3, 0},   {"pal8", 3, 0},     {"rle8", 4, 0},
                 {"rgb24", 3, 0},    {"rgb555", 3, 1}, {"rgb565", 3, 1},   {"os2-rgb24", 3, 0},
                 {"os2-pal4", 3, 0}, {"argb32", 4, 0}, {"argb1555", 4, 1}, {"rgb32", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = readFixture(std::string(c.name) + ".bmp");
        // Compared as text first, so that a refused fixture reports its message.
        ASSERT_EQ(refusal(file), "decoded");
        const Decoded decoded = decode(file);
        const Pam expected = readPam(std::string(c.name) + ".pam");
        ASSERT_EQ(decoded.metadata.width, expected.width);
        ASSERT_EQ(decoded.metadata.height, expected.height);
        ASSERT_EQ(decoded.metadata.channels, c.channels);
        ASSERT_EQ(decoded.data.size(), expected.width * expected.height * c.channels);
        int largest = 0;
        for (std::uint32_t y = 0; y < expected.height; ++y)
            for (std::uint32_t x = 0; x < expected.width; ++x) {
                Bytes want = expected.pixel(x, y);
                // Every pixel of ImageMagick's RLE files is drawn.
                if (c.channels == 4 && want.size() == 3)
                    want.push_back(255);
                const Bytes got = decoded.pixel(x, y);
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t i = 0; i < got.size(); ++i)
                    largest = std::max(largest, std::abs(int(got[i]) - int(want[i])));
                // The maximum is kept over the whole picture but checked after each pixel, so the
                // position printed is that of the first pixel beyond the tolerance.
                ASSERT_LE(largest, c.tolerance) << x << ", " << y;
            }
    }
}

// Every header kind and the top-down order give the same picture.
TEST(BmpImporter, ReadsEveryHeaderKindBothWaysUp)
{
    for (const std::uint32_t infoSize : {12u, 40u, 52u, 56u, 108u, 124u})
        for (const bool topDown : {false, true}) {
            if (infoSize == 12 && topDown)
                continue; // the core header's height is unsigned
            SCOPED_TRACE(std::to_string(infoSize) + (topDown ? " top-down" : ""));
            BmpFile file;
            file.infoSize = infoSize;
            file.width = 3;
            // A negative height marks rows stored from the top; the decoded height must still be
            // 2.
            file.height = topDown ? -2 : 2;
            file.pixels = smallRows(topDown);
            expectSmallPicture(decode(file.bytes()));
        }
}

// The bit fields of 16- and 32-bit pixels, scaled to the nearest 8-bit level;
// the alpha mask adds alpha, the fourth byte of a plain 32-bit pixel does not.
TEST(BmpImporter, ScalesBitFieldsToTheNearestLevel)
{
    // A field of n bits is scaled by 255 / (2^n - 1) and rounded. In 5-6-5, 28 of 31 is 230.3 and
    // gives 230, 11 of 63 is 44.5 and gives 45, and 1 of 31 is 8.2 and gives 8. In 10-10-10, 2 of
    // 1023 is just under 0.5 and gives 0. A mask of zero, as in the last case, gives a component
    // of 0.
    const struct {
        const char* name;
        std::uint32_t depth, compression, infoSize;
        std::vector<std::uint32_t> masks;
        std::uint32_t pixel;
        Bytes expected;
    } cases[] = {
        // 5-5-5 by default: 3 of 31 is 24.7, which bit copying makes 24.
        {"5-5-5 default", 16, 0, 40, {}, 3u << 10 | 31u << 5 | 16u, {25, 255, 132}},
        {"5-6-5", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 28u << 11 | 11u << 5 | 1u, {230, 45, 8}},
        {"4-4-4-4 alpha", 16, 3, 124, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F31, {255, 51, 17, 136}},
        {"1-5-5-5 alpha", 16, 6, 40, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x8000 | 7u << 10, {58, 0, 0, 255}},
        {"10-10-10", 32, 3, 40, {0x3FF00000, 0x000FFC00, 0x000003FF}, 1023u << 20 | 512u << 10 | 2u, {255, 128, 0}},
        {"8-8-8-8 alpha", 32, 3, 56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x40102030, {0x10, 0x20, 0x30, 0x40}},
        {"plain 32 bits", 32, 0, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x40102030, {0x10, 0x20, 0x30}},
        {"alpha bytes first", 32, 3, 108, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, 0x10203040, {0x10, 0x20, 0x30, 0x40}},
        {"no blue", 32, 3, 40, {0xFF0000, 0xFF00, 0}, 0x00FFFFFF, {255, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFile file;
        file.infoSize = c.infoSize;
        file.depth = c.depth;
        file.compression = c.compression;
        file.masks = c.masks;
        std::string pixel;
        put32(pixel, c.pixel);
        // BMP numbers are little-endian, so for 16-bit pixels cutting the four bytes to two keeps
        // the low half.
        pixel.resize(c.depth / 8);
        file.pixels = paddedRows({Bytes(pixel.begin(), pixel.end())});
        const Decoded decoded = decode(file.bytes());
        // The length of the expected list also states whether the picture has alpha: three values
        // without, four with.
        ASSERT_EQ(decoded.metadata.channels, c.expected.size());
        EXPECT_EQ(decoded.pixel(0, 0), c.expected);
    }
}

// Runs, literal runs with their padding, end of line, delta and an early end
// of bitmap; the pixels they pass over are transparent.
TEST(BmpImporter, DrawsRunLengthDataAndLeavesSkippedPixelsTransparent)
{
    // RLE8, 5 x 3, bottom row first: a run of 2 red then end of line; a delta
    // of (1, 1) to the top row, a literal run of 3 (padded) and a run of 3
    // green that passes the row's end, where it stops; end of bitmap.
    const Decoded rle8 = decode(rle(1, 5, 3, {2, 1, 0, 0, 0, 2, 1, 1, 0, 3, 2, 3, 1, 0, 3, 2, 0, 1}).bytes());
    ASSERT_EQ(rle8.metadata.channels, 4u);
    // Rows are listed from the top, the reverse of the drawing order. The end of line leads to
    // column 0 of the middle row and the delta on to column 1 of the top one, so the middle row
    // stays empty. The literal run fills columns 1 to 3, which leaves room for one of the three
    // green pixels.
    const std::vector<std::vector<Bytes>> expected8 = {
        {transparent, green, blue, red, green},
        {transparent, transparent, transparent, transparent, transparent},
        {red, red, transparent, transparent, transparent}};
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(rle8.pixel(x, y), expected8[y][x]) << x << ", " << y;

    // RLE4, 7 x 2: a run of 4 alternating red and green, a literal run of 3
    // nibbles (blue, red, green: two bytes, already 16 bits), end of line, a
    // delta of 6 columns, a run of one blue, end of bitmap.
    const Decoded rle4 = decode(rle(2, 7, 2, {4, 0x12, 0, 3, 0x31, 0x20, 0, 0, 0, 2, 6, 0, 1, 0x30, 0, 1}).bytes());
    // The runs of 4 and 3 fill the bottom row exactly, and the last half byte of the literal run
    // is unused. After the end of line the delta moves to column 6 of the top row, where the
    // single blue pixel goes.
    const std::vector<std::vector<Bytes>> expected4 = {
        {transparent, transparent, transparent, transparent, transparent, transparent, blue},
        {red, green, red, green, blue, red, green}};
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(rle4.pixel(x, y), expected4[y][x]) << x << ", " << y;
}

TEST(BmpImporter, RefusesDamagedFilesNamingTheFault)
{
    // This file has 54 bytes of headers and two rows of 12 bytes, 78 in all, which is where the
    // sizes in the messages below come from.
    BmpFile good;
    good.width = 3;
    good.height = 2;
    good.pixels = smallRows(false);
    const std::string valid = good.bytes();
    // Each change is made to a copy, so a case differs from the valid file only in the fields it
    // sets.
    const auto with = [&](auto change) {
        BmpFile file = good;
        change(file);
        return file.bytes();
    };
    // Its first stored row uses index 2 while the palette ends at 1, so it is refused even as it
    // stands. The cases that alter it expect the complaint about the palette itself, which has to
    // come before any pixel is looked up.
    BmpFile palette = good;
    palette.depth = 8;
    palette.palette = {{1, 2, 3}, {4, 5, 6}};
    palette.colorsUsed = 2;
    palette.pixels = paddedRows({{0, 1, 2}, {0, 0, 0}});
    // Messages are compared whole. In "54 of 30 bytes" the first number is where the data would
    // have to end and the second is the size of the file. Run-length rows count from 0 at the
    // bottom, so a delta of two rows in a picture of height 2 leads to row 2, just above the top.
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"a header cut short", valid.substr(0, 30), "BMP : info header runs past the end of the file (54 of 30 bytes)"},
        {"rows cut short", valid.substr(0, valid.size() - 1),
         "BMP : pixel data of 2 rows of 12 bytes runs past the end of the file (78 of 77 bytes)"},
        {"an offset inside the headers", with([](BmpFile& f) { f.offset = 50; }),
         "BMP : pixel data offset 50 lies inside the headers"},
        {"an offset past the end", with([](BmpFile& f) { f.offset = 1000; }),
         "BMP : pixel data offset 1000 runs past the end of the file (1000 of 78 bytes)"},
        {"an unknown header size", with([](BmpFile& f) { f.infoSize = 100; }),
         "BMP : info header of 100 bytes is of no known kind"},
        {"an OS/2 2.x header", with([](BmpFile& f) { f.infoSize = 64; }), "No support for OS/2 2.x BMP headers. "},
        {"an unknown depth", with([](BmpFile& f) { f.depth = 7; }), "BMP : 7-bit pixels are of no known kind"},
        {"16 bits in an OS/2 1.x file", with([](BmpFile& f) {
             f.infoSize = 12;
             f.depth = 16;
         }),
         "BMP : 16-bit pixels are of no known kind"},
        {"an unknown compression", with([](BmpFile& f) { f.compression = 9; }),
         "BMP : compression 9 is of no known kind"},
        {"JPEG data", with([](BmpFile& f) { f.compression = 4; }), "No support for BMP with JPEG data. "},
        {"RLE8 of 24 bits", with([](BmpFile& f) { f.compression = 1; }), "BMP : RLE8 compression of 24-bit pixels"},
        {"bit fields of 24 bits", with([](BmpFile& f) { f.compression = 3; }), "BMP : bit fields for 24-bit pixels"},
        {"width 0", with([](BmpFile& f) { f.width = 0; }), "BMP : width 0 is not positive"},
        {"a negative width", with([](BmpFile& f) { f.width = -3; }), "BMP : width -3 is not positive"},
        {"height 0", with([](BmpFile& f) { f.height = 0; }), "BMP : height 0"},
        {"masks cut short", with([](BmpFile& f) {
             f.depth = 16;
             f.compression = 3;
             // With no masks and no pixels the file ends after its 54 header bytes, while three
             // masks of 4 bytes would reach to 66.
             f.pixels.clear();
         }),
         "BMP : bit field list runs past the end of the file (66 of 54 bytes)"},
        {"a mask of two runs", with([](BmpFile& f) {
             f.depth = 16;
             f.compression = 3;
             f.masks = {0xF00F, 0xF0, 0xF00};
         }),
         "BMP : bit field mask 0x0000F00F is not one run of bits"},
        {"overlapping masks", with([](BmpFile& f) {
             f.depth = 16;
             f.compression = 3;
             // The first two masks share the bit 0x0800, and the message names just that bit.
             f.masks = {0xF800, 0x0FE0, 0x1F};
         }),
         "BMP : bit field masks overlap at 0x00000800"},
        {"a mask wider than the pixel", with([](BmpFile& f) {
             f.depth = 16;
             f.compression = 3;
             // This mask is one unbroken run, so only its reach past bit 15 is at fault.
             f.masks = {0xF8000, 0x7E0, 0x1F};
         }),
         "BMP : bit field mask 0x000F8000 is wider than 16-bit pixels"},
        {"a palette beyond the depth",
         [&] {
             BmpFile f = palette;
             f.depth = 1;
             // One bit can select only 2 entries. The count in the header is what is refused; the
             // list itself still has two.
             f.colorsUsed = 3;
             return f.bytes();
         }(),
         "BMP : palette of 3 entries for 1-bit pixels"},
        {"a palette into the pixel data",
         [&] {
             BmpFile f = palette;
             // The two entries of 4 bytes take bytes 54 to 61, so pixel data at 58 would begin
             // inside the second.
             f.offset = 58;
             return f.bytes();
         }(),
         "BMP : palette of 2 entries runs into the pixel data at offset 58"},
        {"an index beyond the palette", palette.bytes(),
         "BMP : pixel of palette entry 2 beyond the 2 entries of the palette"},
        {"top-down RLE", rle(1, 2, -2, {0, 1}).bytes(), "BMP : RLE pictures cannot be stored top-down"},
        {"a delta out of the picture", rle(1, 2, 2, {0, 2, 0, 2, 1, 1, 0, 1}).bytes(),
         "BMP : RLE data draws above the picture's top row, at row 2"},
        {"no end of bitmap", rle(1, 2, 2, {2, 1, 0, 0}).bytes(), "BMP : RLE data ends before its end-of-bitmap code"},
        {"a delta cut short", rle(1, 2, 2, {0, 2, 1}).bytes(), "BMP : RLE data ends inside a delta"},
        {"a literal run cut short", rle(2, 8, 2, {0, 5, 0x12, 0x12}).bytes(),
         "BMP : RLE data ends inside a literal run"},
        {"an RLE index beyond the palette", rle(1, 2, 2, {1, 4, 0, 1}).bytes(),
         "BMP : pixel of palette entry 4 beyond the 4 entries of the palette"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message) << c.name;
}

// The limit is checked on the header alone: these files hold no pixels.
TEST(BmpImporter, RefusesPicturesAboveTheLimitFromTheHeader)
{
    // The limit is 16384 times 16384, so one more row is too many. The negative height must be
    // counted and printed without its sign.
    for (const std::int32_t height : {16385, -16385}) {
        BmpFile file;
        file.width = 16384;
        file.height = height;
        EXPECT_EQ(refusal(file.bytes()),
                  "Picture of 16384 \u00D7 16385 pixels is larger than the limit of 268435456 pixels.");
    }
    BmpFile core;
    core.infoSize = 12;
    // The core header holds its sizes in 16 unsigned bits, so this is the largest picture it can
    // state. Its 4294836225 pixels are beyond the range of a signed 32-bit number.
    core.width = 65535;
    core.height = 65535;
    EXPECT_EQ(refusal(core.bytes()),
              "Picture of 65535 \u00D7 65535 pixels is larger than the limit of 268435456 pixels.");
    // Exactly at the limit the header passes, and the missing rows are the fault.
    BmpFile atLimit;
    atLimit.width = 16384;
    atLimit.height = 16384;
    // One bit for each pixel makes rows of 16384 / 8 = 2048 bytes, the number in the message
    // below.
    atLimit.depth = 1;
    atLimit.palette = {{0, 0, 0}, {255, 255, 255}};
    // rfind from position 0 is a test for a prefix; it leaves out the byte counts at the end of
    // the message.
    EXPECT_EQ(refusal(atLimit.bytes()).rfind("BMP : pixel data of 16384 rows of 2048 bytes runs past", 0), 0u);
}

// "BM" alone is no BMP: the info header's size must be one that BMPs have.
TEST(BmpImporter, IsRecognisedByContentWithAPlausibleHeader)
{
    const auto recognised = [](const std::string& bytes) {
        ZARV::BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
        ZARV::ConstBufferStream stream(buffer);
        // The cast gives null both when no importer is found and when the one found is for another
        // format, so either counts as not recognised.
        return dynamic_cast<ZARV::Bmp::Importer*>(ZARV::Codecs::importerForSignature(stream).get()) != nullptr;
    };
    BmpFile file;
    // Size 64 belongs here although decoding refuses it: the file is still taken for a BMP, and
    // the user gets the message about OS/2 2.x headers.
    for (const std::uint32_t infoSize : {12u, 40u, 64u, 124u}) {
        file.infoSize = infoSize;
        EXPECT_TRUE(recognised(file.bytes())) << infoSize;
    }
    EXPECT_FALSE(recognised("BM and some text of no picture at all"));
    // The text ends before the place of the info header's size, which has to count as no match.
    EXPECT_FALSE(recognised("BM"));
}
