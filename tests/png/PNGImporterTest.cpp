/*
 * Holds the PNG importer against two references: pictures written and read back by libpng, and
 * files put together chunk by chunk, whose decoded bytes or full error text are spelt out here.
 * The parameterised tests draw a picture, have libpng write it, decode the file and compare
 * samples and metadata with what the picture or libpng's own reading gives. The hand-made files
 * cover what libpng would not write, such as wrong sizes, repeated chunks or two faults at once,
 * where the order of the importer's checks decides the message. The last tests damage files at
 * random but repeatably, and cut the compressed data at many places, with and without a stream
 * that can seek.
 */
#include "tests/png/PNGTestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace PNGTest;
using DeflateTest::noise;

namespace {

// The channels and format are those expected after decoding, not those stored in the file:
// palette8 stores one index per pixel but is expected to have 3 channels, and gray with alpha
// keeps the format INTENSITY with 2 channels.
struct Kind {
    const char* name;
    int colorType;
    int bitDepth;
    std::uint32_t channels;
    const char* format;
};

const Kind kinds[] = {
    {"gray8", PNG_COLOR_TYPE_GRAY, 8, 1, "INTENSITY"},
    {"gray16", PNG_COLOR_TYPE_GRAY, 16, 1, "INTENSITY"},
    {"grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, "INTENSITY"},
    {"grayAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, "INTENSITY"},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, 3, "RGBA"},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, 3, "RGBA"},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8, 4, "RGBA"},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16, 4, "RGBA"},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 3, "RGBA"},
};

// The flag is a libpng filter mask, not the filter byte of a row. PNG_ALL_FILTERS leaves the
// choice to libpng row by row, so one file may mix filters.
struct Filter {
    const char* name;
    int flag;
};

const Filter filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                          {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};

// GoogleTest finds these two by the namespace of their argument, so they have to stay in the same
// namespace as the types. Without them a failing parameter is shown as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const Filter& filter, std::ostream* out) { *out << filter.name; }

// Rows under filter 0, each preceded by its filter byte.
Bytes unfiltered(const std::vector<Bytes>& rows)
{
    // The rows {1, 2} and {3, 4} become 0 1 2 0 3 4. Rows may differ in length, as nothing here
    // compares them.
    Bytes filtered;
    for (const Bytes& row : rows) {
        filtered.push_back(0);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    return filtered;
}

} // namespace

class PNGImporterOracle : public testing::TestWithParam<std::tuple<Kind, Filter>> {};

TEST_P(PNGImporterOracle, DecodesWhatLibpngWrites)
{
    auto [kind, filter] = GetParam();
    // An odd size, so that no row or pixel count lines up with anything.
    Picture picture = drawPicture(23, 11, kind.colorType, kind.bitDepth);
    WriteOptions options;
    options.filter = filter.flag;
    options.compressionBuffer = 64; // many IDAT chunks
    Bytes file = writeWithLibpng(picture, options);
    // An assertion rather than an expectation: without a file the comparisons below would only add
    // noise to the real failure.
    ASSERT_FALSE(file.empty());
    Decoded decoded = decode(file);
    // Palette pictures pass through the same comparison as the others, so the expected buffer has
    // to hold their colours, not their indices.
    EXPECT_EQ(decoded.data, expectedBuffer(picture));
    EXPECT_EQ(decoded.metadata.get("Width"), "23");
    EXPECT_EQ(decoded.metadata.get("Height"), "11");
    EXPECT_EQ(decoded.metadata.channels, kind.channels);
    // Only the bit depth decides the type. 16-bit samples stay in the byte order PNG stores them
    // in, high byte first, so a reader of the buffer has to swap them on a little-endian machine.
    EXPECT_EQ(decoded.metadata.get("Type"),
              kind.bitDepth == 16 ? "16-bit unsigned big endian" : "8-bit unsigned little endian");
    EXPECT_EQ(decoded.metadata.get("Format"), kind.format);
    EXPECT_EQ(decoded.metadata.pixelAlignment, 0u);
    EXPECT_EQ(decoded.metadata.lineAlignment, 0u);
}

INSTANTIATE_TEST_SUITE_P(Libpng, PNGImporterOracle,
                         testing::Combine(testing::ValuesIn(kinds), testing::ValuesIn(filters)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Filter>>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite. Joining the two names gives, for instance,
                             // gray8_none, and 9 kinds by 6 filters give 54 tests.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Kinds the first importer did not read: libpng's expanded reading is the
// reference for each, at odd widths and at every interlaced size to 9 x 9.
struct ExpandedKind {
    // No channels or format are listed here, unlike in Kind: check() takes them from the picture
    // libpng reads back.
    const char* name;
    int colorType;
    int bitDepth;
    bool transparent;
};

// The first fifteen entries are the combinations of colour type and bit depth the PNG standard
// permits. The other eleven repeat the gray, RGB and palette ones with a transparency chunk; the
// types with an alpha channel have no such entry because the standard forbids the chunk there.
const ExpandedKind expandedKinds[] = {
    {"gray1", PNG_COLOR_TYPE_GRAY, 1, false},
    {"gray2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"gray4", PNG_COLOR_TYPE_GRAY, 4, false},
    {"gray8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"gray16", PNG_COLOR_TYPE_GRAY, 16, false},
    {"grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
    {"grayAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false},
    {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false},
    {"gray1Key", PNG_COLOR_TYPE_GRAY, 1, true},
    {"gray2Key", PNG_COLOR_TYPE_GRAY, 2, true},
    {"gray4Key", PNG_COLOR_TYPE_GRAY, 4, true},
    {"gray8Key", PNG_COLOR_TYPE_GRAY, 8, true},
    {"gray16Key", PNG_COLOR_TYPE_GRAY, 16, true},
    {"rgb8Key", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgb16Key", PNG_COLOR_TYPE_RGB, 16, true},
    {"palette1Alpha", PNG_COLOR_TYPE_PALETTE, 1, true},
    {"palette2Alpha", PNG_COLOR_TYPE_PALETTE, 2, true},
    {"palette4Alpha", PNG_COLOR_TYPE_PALETTE, 4, true},
    {"palette8Alpha", PNG_COLOR_TYPE_PALETTE, 8, true},
};

// Needed for this type too, as the overloads above take only Kind and Filter.
void PrintTo(const ExpandedKind& kind, std::ostream* out) { *out << kind.name; }

class PNGImporterExpanded : public testing::TestWithParam<ExpandedKind> {
protected:
    // Writes one picture and reads it twice, by libpng with expansion and by the importer, and
    // compares the two. A failed assertion leaves only this call, so the callers' loops go on to
    // the next size.
    void check(std::uint32_t width, std::uint32_t height, int interlace)
    {
        const ExpandedKind& kind = GetParam();
        // Puts the size into each failure message below; the test name tells only the kind.
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + (interlace ? " interlaced" : ""));
        Picture picture = drawPicture(width, height, kind.colorType, kind.bitDepth);
        if (kind.transparent) {
            // The key or the alphas depend on the picture's own pixels, so they are made after it
            // is drawn and before it is written.
            picture.transparency = transparencyFor(picture);
        }
        WriteOptions options;
        options.interlace = interlace;
        options.compressionBuffer = 64;
        Bytes file = writeWithLibpng(picture, options);
        Picture reference;
        // Has to succeed before anything else is compared, since the rest reads the reference,
        // down to its first row.
        ASSERT_TRUE(readWithLibpng(file, reference, Transform::Expand));
        Decoded decoded = decode(file);
        EXPECT_EQ(decoded.data, expectedBuffer(reference));
        // Expansion changes the layout, so the reference's colour type counts and not the kind's:
        // a palette picture with transparency comes back as RGBA with 4 channels, and gray with a
        // key gains an alpha channel.
        EXPECT_EQ(decoded.metadata.channels, std::uint32_t(channelsOf(reference.colorType)));
        EXPECT_EQ(decoded.metadata.type.bits, std::uint32_t(reference.bitDepth));
        // The colour bit is set for RGB with or without alpha and clear for gray with or without
        // alpha, so alpha plays no part in the format.
        EXPECT_EQ(decoded.metadata.get("Format"), reference.colorType & PNG_COLOR_MASK_COLOR ? "RGBA" : "INTENSITY");
        if (kind.transparent) {
            // The key or the first palette entry makes the first pixel clear.
            const Bytes& top = reference.rows[0];
            // Size over width is the number of bytes per pixel, and one less is the last byte of
            // the first pixel, which belongs to its alpha. With 3 RGBA pixels of 8 bits, 12 / 3 -
            // 1 = 3. This looks at the reference: if the transparency had matched no pixel, the
            // comparison above could pass without having tested it.
            EXPECT_EQ(top[top.size() / width - 1], 0);
        }
    }
};

TEST_P(PNGImporterExpanded, OddWidths)
{
    // At 1, 2 or 4 bits a sample, an odd width leaves unused bits in the last byte of a row. Nine
    // 1-bit pixels take 2 bytes with 7 bits unused, and 31 take 4 bytes with one unused.
    for (std::uint32_t width : {1u, 3u, 7u, 9u, 31u}) {
        check(width, 5, PNG_INTERLACE_NONE);
    }
}

TEST_P(PNGImporterExpanded, EveryInterlacedSizeToNine)
{
    // Adam7 repeats every 8 x 8 pixels. The small sizes leave some passes without pixels, at 1 x 1
    // all but the first, and such passes have no filter bytes either; at 9 a second tile begins,
    // so pass 1 gets a second pixel.
    for (std::uint32_t height = 1; height <= 9; ++height) {
        for (std::uint32_t width = 1; width <= 9; ++width) {
            check(width, height, PNG_INTERLACE_ADAM7);
        }
    }
    // Several tiles both ways and a part of one at each edge: 37 is 4 x 8 + 5 and 23 is 2 x 8 + 7.
    check(37, 23, PNG_INTERLACE_ADAM7);
}

INSTANTIATE_TEST_SUITE_P(Libpng, PNGImporterExpanded, testing::ValuesIn(expandedKinds),
                         [](const testing::TestParamInfo<ExpandedKind>& info) { return std::string(info.param.name); });

TEST(PNGImporter, DecodesALargePictureInManyChunks)
{
    // A row takes 301 x 4 + 1 = 1205 bytes with its filter byte, and 257 rows take 309685. That is
    // far more than the 32 KiB window of deflate, so the inflating side has to let old data go
    // while later matches still resolve.
    Picture picture = drawPicture(301, 257, PNG_COLOR_TYPE_RGBA, 8);
    WriteOptions options;
    options.level = 9;
    options.compressionBuffer = 1000;
    Decoded decoded = decode(writeWithLibpng(picture, options));
    EXPECT_EQ(decoded.data, expectedBuffer(picture));
}

// A buffer the importer cannot hand its own block to.
class VectorBuffer : public ZARV::DynamicBuffer {
public:
    // The length is held twice, in the vector and in the inherited size_. Each method that changes
    // one has to set the other, or readers of the buffer see a length that does not fit the
    // pointer.
    const std::uint8_t* constData() const override { return bytes.data(); }
    std::uint8_t* data() override { return bytes.data(); }
    using Buffer::constData;
    using Buffer::data;
    // Goes through resize() so that the vector and size_ cannot part.
    void setSize(std::uint32_t size) override { resize(size); }
    void resize(std::uint32_t size) override
    {
        bytes.resize(size);
        size_ = size;
    }
    using DynamicBuffer::assign;
    // Copies the source and replaces the old contents, so the buffer keeps no pointer to memory it
    // was given.
    void assign(const void* source, std::uint32_t count) override
    {
        const std::uint8_t* from = static_cast<const std::uint8_t*>(source);
        bytes.assign(from, from + count);
        size_ = count;
    }

    Bytes bytes;
};

TEST(PNGImporter, FillsAnyDynamicBuffer)
{
    // RGB samples can go out as they are, while palette indices have to be expanded: here 17
    // indices of a row become 51 bytes. Both have to work with a buffer of a foreign type.
    for (int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE}) {
        Picture picture = drawPicture(17, 9, colorType, 8);
        Bytes file = writeWithLibpng(picture);
        // The buffer is given a pointer into the file's bytes and the stream is built on the
        // buffer, so file, source and stream are declared in this order and live until the read is
        // over.
        ZARV::BorrowConstBuffer source(file.data(), std::uint32_t(file.size()));
        ZARV::ConstBufferStream stream(source);
        ZARV::Png::Importer importer;
        importer.attach(stream);
        VectorBuffer data;
        ZARV::Image::ImageMetadata metadata;
        importer.read(data, metadata);
        EXPECT_EQ(data.bytes, expectedBuffer(picture)) << colorType;
    }
}

TEST(PNGImporter, HandsOverTheBottomRowFirst)
{
    Picture picture{2, 2, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}}, {}, {}};
    Decoded decoded = decode(writeWithLibpng(picture));
    // The rows are given top first, red and green above blue and white. Only the order of rows is
    // turned round: pixels still run left to right, and the 6-byte rows follow each other without
    // padding.
    EXPECT_EQ(decoded.data, (Bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

TEST(PNGImporter, ExpandsPaletteIndices)
{
    // The first 0 of the image data is the filter byte of the row; the 0 and 1 after it are
    // indices, which pick 10 20 30 and 40 50 60.
    Bytes file =
        FileBuilder().header(2, 1, 8, 3).chunk("PLTE", {10, 20, 30, 40, 50, 60}).imageData({0, 0, 1}).end().bytes;
    Decoded decoded = decode(file);
    EXPECT_EQ(decoded.data, (Bytes{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(decoded.metadata.channels, 3u);
    EXPECT_EQ(decoded.metadata.get("Format"), "RGBA");
}

TEST(PNGImporter, AlphaChannelsIgnoreTransparencyChunks)
{
    // The key matches the pixel's colour; its own alpha stays.
    for (std::uint8_t colorType : {std::uint8_t(4), std::uint8_t(6)}) {
        const std::uint32_t samples = colorType == 4 ? 2 : 4;
        Bytes pixel(samples, 0);
        // An alpha of 7 is neither clear nor opaque, so it shows whether the importer replaced it
        // with either. The pixel is 0 7 for gray with alpha and 0 0 0 7 for RGBA.
        pixel.back() = 7;
        Bytes filtered = {0};
        filtered.insert(filtered.end(), pixel.begin(), pixel.end());
        Bytes file =
            FileBuilder().header(1, 1, 8, colorType).chunk("tRNS", Bytes(6, 0)).imageData(filtered).end().bytes;
        Decoded decoded = decode(file);
        EXPECT_EQ(decoded.data, pixel) << int(colorType);
        EXPECT_EQ(decoded.metadata.channels, samples);
    }
}

TEST(PNGImporter, SkipsAncillaryChunksAfterTheHeader)
{
    // A lower-case first letter marks a chunk as one a reader may skip, even when its type is
    // unknown, as zzZz is. The last one stands after the image data, so skipping has to work on
    // both sides of it.
    Bytes file = FileBuilder()
                     .header(1, 1, 8, 0)
                     .chunk("tEXt", {'a', 0, 'b'})
                     .chunk("zzZz", noise(100, 1))
                     .imageData({0, 77})
                     .chunk("tIME", {7, 0xE8, 1, 1, 0, 0, 0})
                     .end()
                     .bytes;
    // Braces make this one byte of value 77; parentheses would make 77 bytes.
    EXPECT_EQ(decode(file).data, Bytes{77});
}

TEST(PNGImporter, RejectsMalformedFiles)
{
    // The messages are compared whole, down to spelling and trailing spaces, so whoever changes
    // one in the importer has to change it here as well.
    const std::string png = "png : ";
    // The limit is 16384 x 16384, and the case just over it has one column more, 268451840 pixels.
    // The product needs more than 32 bits: 65536 x 65536 would wrap to 0 there and pass as small.
    const auto tooLarge = [](const std::string& size) {
        return "Picture of " + size + " pixels is larger than the limit of 268435456 pixels.";
    };
    const Bytes gray = unfiltered({{1, 2}, {3, 4}});
    // Returns a new builder by value on each call and leaves off the end chunk, so that a case can
    // append its own chunk first or stop without an end.
    auto grayFile = [&] { return FileBuilder().header(2, 2, 8, 0).imageData(gray); };
    Bytes badCrc = grayFile().end().bytes;
    // The signature takes 8 bytes and the header chunk 4 of length, 4 of type and 13 of data, so
    // its checksum lies at 29 to 32 and this changes one bit of it.
    badCrc[30] ^= 0x40;
    Bytes badSignature = grayFile().end().bytes;
    badSignature[1] = 'p';
    Bytes cutInChunk = grayFile().end().bytes;
    // The end chunk is 12 bytes long, so this leaves its length and half of its type. The stream
    // itself then runs out, which gives another message than a file that stops between two chunks,
    // as noEnd does.
    cutInChunk.resize(cutInChunk.size() - 6);

    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // Files that stop without end() have to be refused for the reason given before the importer
    // runs out of chunks; only noEnd expects the missing end itself. In fourBitIndexBeyondPalette
    // the bytes 0x01 0x20 hold the indices 0, 1 and 2 and an unused half byte, and 2 is one past
    // the two entries. Filter types run from 0 to 4, so the bound 5 in the message is exclusive.
    const std::vector<Case> cases = {
        {"signature", badSignature, png + "signature missmatch"},
        {"crc", badCrc, png + "chunk crc missmatch"},
        {"noEnd", grayFile().bytes, png + "unexpected end of file"},
        {"cutInChunk", cutInChunk, "Attempted to read over end of buffer. "},
        {"critical", grayFile().chunk("ABCD", {}).end().bytes, png + "unsuppored critical chunk"},
        {"endNotEmpty", grayFile().chunk("IEND", {0}).bytes, png + "end chunk is not empty"},
        {"compression", FileBuilder().chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 1, 0, 0}).bytes,
         "No support for PNG compression method 1. "},
        {"filterMethod", FileBuilder().chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 2, 0}).bytes,
         "No support for PNG filter method 2. "},
        {"interlace", FileBuilder().header(1, 1, 8, 0, 2).bytes, "No support for PNG interlace method 2. "},
        // Combinations outside the PNG standard are refused on the header.
        {"depth0", FileBuilder().header(1, 1, 0, 2).bytes, png + "bit depth 0 with color type 2"},
        {"depth3", FileBuilder().header(1, 1, 3, 0).bytes, png + "bit depth 3 with color type 0"},
        {"palette16", FileBuilder().header(1, 1, 16, 3).bytes, png + "bit depth 16 with color type 3"},
        {"rgb4", FileBuilder().header(1, 1, 4, 2).bytes, png + "bit depth 4 with color type 2"},
        {"grayAlpha1", FileBuilder().header(1, 1, 1, 4).bytes, png + "bit depth 1 with color type 4"},
        {"rgba32", FileBuilder().header(1, 1, 32, 6).bytes, png + "bit depth 32 with color type 6"},
        {"noHeader", FileBuilder().imageData({0, 0}).end().bytes, png + "header chunk must come first"},
        {"colorType1", FileBuilder().header(1, 1, 8, 1).imageData({0, 0}).end().bytes,
         "No support for PNG color type 1. "},
        {"colorType7", FileBuilder().header(1, 1, 8, 7).imageData({0, 0}).end().bytes,
         "No support for PNG color type 7. "},
        {"missingPalette", FileBuilder().header(1, 1, 8, 3).imageData({0, 0}).end().bytes,
         png + "missing palette indicated by header"},
        {"secondPalette", FileBuilder().header(1, 1, 8, 3).chunk("PLTE", {1, 2, 3}).chunk("PLTE", {1, 2, 3}).bytes,
         png + "palette chunk has already appeared"},
        {"paletteNotTriples", FileBuilder().header(1, 1, 8, 3).chunk("PLTE", {1, 2, 3, 4}).bytes,
         png + "palette size not a multiple of 3"},
        {"paletteTooLarge", FileBuilder().header(1, 1, 1, 3).chunk("PLTE", Bytes(9, 0)).bytes,
         png + "palette size larger than bit depth support"},
        {"emptyPalette", FileBuilder().header(1, 1, 8, 3).chunk("PLTE", {}).bytes, png + "empty palette"},
        {"indexBeyondPalette",
         FileBuilder().header(3, 1, 8, 3).chunk("PLTE", {1, 2, 3, 4, 5, 6}).imageData({0, 0, 1, 2}).end().bytes,
         png + "palette index beyond the palette entries"},
        // Nine 1-bit pixels take two bytes a row.
        {"oneBitGrayShort", FileBuilder().header(9, 2, 1, 0).imageData({0, 0xAA, 0, 0x55}).end().bytes,
         png + "image data size missmatch"},
        {"fourBitPaletteLong",
         FileBuilder()
             .header(2, 2, 4, 3)
             .chunk("PLTE", {1, 2, 3, 4, 5, 6})
             .imageData({0, 0x01, 0, 0x10, 0})
             .end()
             .bytes,
         png + "palette image data size missmatch"},
        {"fourBitIndexBeyondPalette",
         FileBuilder().header(3, 1, 4, 3).chunk("PLTE", {1, 2, 3, 4, 5, 6}).imageData({0, 0x01, 0x20}).end().bytes,
         png + "palette index beyond the palette entries"},
        // 3 x 3 interlaced takes 15 bytes: passes 1 and 4 one row of 1 + 1,
        // pass 5 one of 1 + 2, pass 6 two of 1 + 1, pass 7 one of 1 + 3;
        // passes 2 and 3 have no pixels and so no rows.
        {"interlacedSize", FileBuilder().header(3, 3, 8, 0, 1).imageData(Bytes(16, 0)).end().bytes,
         png + "image data size missmatch"},
        {"secondTransparency", FileBuilder().header(1, 1, 8, 0).chunk("tRNS", {0, 1}).chunk("tRNS", {0, 1}).bytes,
         png + "transparency chunk has already appeared"},
        {"grayKeySize", FileBuilder().header(1, 1, 8, 0).chunk("tRNS", {0, 1, 0}).imageData({0, 0}).end().bytes,
         png + "transparency chunk size missmatch"},
        {"rgbKeySize", FileBuilder().header(1, 1, 8, 2).chunk("tRNS", {0, 1}).imageData({0, 0, 0, 0}).end().bytes,
         png + "transparency chunk size missmatch"},
        {"transparencyBeyondPalette",
         FileBuilder().header(1, 1, 8, 3).chunk("PLTE", {1, 2, 3}).chunk("tRNS", {0, 0}).imageData({0, 0}).end().bytes,
         png + "transparency chunk larger than the palette"},
        {"tooMuchData", FileBuilder().header(2, 1, 8, 0).imageData(Bytes(100000, 0)).end().bytes,
         png + "image data size missmatch"},
        {"filterType5", FileBuilder().header(2, 2, 8, 0).imageData({0, 1, 2, 5, 3, 4}).end().bytes,
         "Value (5) out of bound (5). "},
        // Rows are unfiltered as they are inflated, yet what they hold
        // wrong is told only after the size, and in row order.
        {"filterType5Short", FileBuilder().header(2, 3, 8, 0).imageData({0, 1, 2, 5, 3, 4}).end().bytes,
         png + "image data size missmatch"},
        {"indexBeyondThenFilterType5",
         FileBuilder()
             .header(3, 2, 8, 3)
             .chunk("PLTE", {1, 2, 3, 4, 5, 6})
             .imageData({0, 0, 1, 2, 5, 0, 0, 0})
             .end()
             .bytes,
         png + "palette index beyond the palette entries"},
        {"filterType5ThenIndexBeyond",
         FileBuilder()
             .header(3, 2, 8, 3)
             .chunk("PLTE", {1, 2, 3, 4, 5, 6})
             .imageData({5, 0, 1, 0, 0, 0, 1, 2})
             .end()
             .bytes,
         "Value (5) out of bound (5). "},
        {"badZlib", FileBuilder().header(1, 1, 8, 0).chunk("IDAT", {0x78, 0x02}).end().bytes,
         "zlib : invalid zlib header"},
        {"noImageData", FileBuilder().header(1, 1, 8, 0).end().bytes, png + "missing image data"},
        // Pictures over the pixel limit are refused from their header, before anything is inflated.
        {"hugeGray", FileBuilder().header(0x10000, 0x10000, 8, 0).imageData({0}).end().bytes,
         tooLarge("65536 \xC3\x97 65536")},
        {"hugeRowBytes", FileBuilder().header(0xFFFFFFFF, 1, 16, 6).imageData({0}).end().bytes,
         tooLarge("4294967295 \xC3\x97 1")},
        {"hugeInterlaced", FileBuilder().header(0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 1).imageData({0}).end().bytes,
         tooLarge("4294967295 \xC3\x97 4294967295")},
        {"hugePalette", FileBuilder().header(0x10000, 0x8000, 8, 3).chunk("PLTE", {1, 2, 3}).imageData({0}).end().bytes,
         tooLarge("65536 \xC3\x97 32768")},
        {"justOverTheLimit", FileBuilder().header(16385, 16384, 1, 0).imageData({0}).end().bytes,
         tooLarge("16385 \xC3\x97 16384")},
    };
    // Each case is an expectation, so one wrong message does not hide the others; the name tells
    // which file it was.
    for (const Case& c : cases) {
        EXPECT_EQ(decodeError(c.file), c.message) << c.name;
    }
}

TEST(PNGImporter, LargeDeclaredSizeReservesNoMoreThanTheDataCanHold)
{
    // 16384 x 16384 gray is within the limit, but the few bytes of data cannot
    // produce it: the file must fail on its size, not on an allocation.
    Bytes file = FileBuilder().header(16384, 16384, 8, 0).imageData({0, 1, 2}).end().bytes;
    // The picture is exactly as large as the limit allows, so the header is accepted. Its rows
    // would take 16384 x 16385 = 268451840 bytes with their filter bytes, and the data holds 3.
    EXPECT_EQ(decodeError(file), "png : image data size missmatch");
}

TEST(PNGImporter, CorruptedFilesEndInFrameworkExceptions)
{
    // Damage anywhere but in the CRCs, which are made to match again, so that
    // the damage reaches the header, palette and image data checks.
    Picture picture = drawPicture(19, 7, PNG_COLOR_TYPE_PALETTE, 8);
    WriteOptions options;
    options.compressionBuffer = 40;
    // Interlaced sub-byte pictures with transparency take the damage into
    // the pass sizes, the unpacking and the palette alphas.
    WriteOptions interlaced = options;
    // Copied from the options above, so the interlaced files have small chunks as well.
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    Picture palette2 = drawPicture(11, 9, PNG_COLOR_TYPE_PALETTE, 2);
    palette2.transparency = transparencyFor(palette2);
    Picture gray4 = drawPicture(10, 7, PNG_COLOR_TYPE_GRAY, 4);
    gray4.transparency = transparencyFor(gray4);
    const std::vector<Bytes> originals = {writeWithLibpng(picture, options),
                                          writeWithLibpng(drawPicture(13, 5, PNG_COLOR_TYPE_RGBA, 16), options),
                                          writeWithLibpng(palette2, interlaced), writeWithLibpng(gray4, interlaced)};
    // A fixed start makes each run damage the same bits, so a failing round can be repeated. The
    // value runs on from one original to the next and is not reset.
    std::uint32_t seed = 5;
    std::set<std::string> messages;
    for (const Bytes& original : originals) {
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = original;
            // Unsigned arithmetic wraps at 32 bits, which this generator relies on. Its low bits
            // repeat after short periods, so the place is taken from bit 8 upwards and the bit to
            // flip from the top three.
            seed = seed * 1664525u + 1013904223u;
            // Flips one bit at an index from 8 to the last byte, which spares the signature;
            // damage there would end each such round at the first check.
            damaged[8 + (seed >> 8) % (damaged.size() - 8)] ^= std::uint8_t(1u << (seed >> 29));
            // Walk the chunks and rewrite each CRC over the damaged bytes.
            for (std::size_t position = 8; position + 12 <= damaged.size();) {
                std::uint64_t length = std::uint64_t(damaged[position]) << 24 | damaged[position + 1] << 16 |
                                       damaged[position + 2] << 8 | damaged[position + 3];
                // A flipped bit in a length can make the chunk reach past the end of the file. The
                // walk stops there, since its checksum would be written outside the buffer; the
                // 64-bit length keeps the sum from wrapping.
                if (position + 12 + length > damaged.size()) {
                    break;
                }
                // A PNG checksum covers the type and the data but not the length, hence the start
                // 4 bytes in and the count of length + 4. If the flipped bit was in a checksum,
                // this restores the original file.
                std::uint32_t crc = std::uint32_t(crc32(0, damaged.data() + position + 4, uInt(length + 4)));
                for (int i = 0; i < 4; ++i) {
                    // Stored high byte first: i = 0 takes the top 8 bits.
                    damaged[position + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
                }
                // 12 is the length, type and checksum around the data.
                position += 12 + length;
            }
            // A damaged file may still decode, and that is no failure here. Only an exception of
            // another type, such as std::bad_alloc, counts as one.
            try {
                decode(damaged);
            } catch (const ZARV::Exception& e) {
                messages.insert(e.message());
            } catch (...) {
                ADD_FAILURE() << "foreign exception in round " << round;
            }
        }
    }
    // The damage reached the distinct checks, not one early refusal.
    EXPECT_GE(messages.size(), 15u);
}

namespace {

// A stream that cannot seek: the importer collects the image data instead
// of reading it again from the file.
class ForwardStream : public ZARV::ReadStream {
public:
    // Passes reads on to the inner stream and shares its position. It keeps only a reference, so
    // the inner stream has to outlive it.
    explicit ForwardStream(ZARV::ReadStream& inner) : inner(inner) {}
    void read(void* destination, std::uint64_t count) override { inner.read(destination, count); }
    bool atEnd() override { return inner.atEnd(); }

private:
    ZARV::ReadStream& inner;
};

// The decoded bytes, or the refusal, from a stream that can seek or not.
std::string outcome(const Bytes& file, bool seekable)
{
    ZARV::BorrowConstBuffer source(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream buffer(source);
    ForwardStream forward(buffer);
    ZARV::Png::Importer importer;
    // The cast gives both branches the type of the common base as a reference. The two stream
    // classes are otherwise unrelated and the conditional would not compile.
    importer.attach(seekable ? static_cast<ZARV::ReadStream&>(buffer) : forward);
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    try {
        importer.read(data, metadata);
    } catch (const ZARV::Exception& e) {
        // Bytes and refusals share one return type, so a caller must know which it holds. The test
        // below makes sure of it by checking the size of its reference result.
        return e.message();
    }
    // Built from a pointer range, because samples may be 0 and a C string would end at the first
    // of them.
    return std::string(data.constData(), data.constData() + data.size());
}

// The zlib stream in image data chunks of `piece` bytes, with an empty
// image data chunk after every third.
Bytes splitFile(std::uint32_t width, std::uint32_t height, const Bytes& zlib, std::size_t piece)
{
    FileBuilder file;
    file.header(width, height, 8, 2);
    // The piece has to be larger than 0, or the position would stay where it is and the loop would
    // not end.
    for (std::size_t at = 0, count = 0; at < zlib.size(); at += piece, ++count) {
        // The last piece is cut to what remains: 10 bytes in pieces of 3 give 3, 3, 3 and 1.
        file.chunk("IDAT", Bytes(zlib.begin() + at, zlib.begin() + std::min(zlib.size(), at + piece)));
        // An empty image data chunk is valid PNG. A reader that takes zero bytes for the end of
        // the data would stop too early, so these stand in the middle of the stream.
        if (count % 3 == 2) {
            file.chunk("IDAT", {});
        }
    }
    return file.end().bytes;
}

Bytes compressed(const Bytes& data)
{
    // The bound is the most the compressed data can take, so the output fits. compress2 then sets
    // size to the bytes it wrote, and the buffer is cut to that.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
    out.resize(size);
    return out;
}

} // namespace

TEST(PNGImporter, ReadsImageDataSplitAnywhereAsOneStream)
{
    // Rows of noise and of repeats, so that codes, matches and their extra
    // bits, the block tables and the checksum all cross chunk boundaries.
    const std::uint32_t width = 37, height = 23;
    Bytes filtered;
    for (std::uint32_t y = 0; y < height; ++y) {
        const Bytes row = y % 2 ? noise(width * 3, y) : Bytes(width * 3, std::uint8_t(y));
        // Rows 0, 3, 6 and so on have filter 0, the others filter 1, which adds the pixel to the
        // left. As noise falls on odd rows, both kinds of row occur under both filters.
        filtered.push_back(y % 3 == 0 ? 0 : 1);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    const Bytes zlib = compressed(filtered);
    // The reference for all splits below: one chunk holding the whole stream, read without
    // seeking.
    const std::string whole = outcome(splitFile(width, height, zlib, zlib.size()), false);
    // 37 x 23 x 3 = 2553 bytes. Without this check a refusal would become the reference, and
    // splits refused in the same way would pass.
    ASSERT_EQ(whole.size(), width * height * 3);
    Bytes cut = zlib;
    // A zlib stream ends in a checksum of 4 bytes. Taking 3 away leaves all the picture's data in
    // place, so the failure has to come from reading the checksum.
    cut.resize(cut.size() - 3);
    Bytes wrongChecksum = zlib;
    wrongChecksum.back() ^= 1;
    Bytes badFilter = filtered;
    // A row is 111 bytes and its filter byte, so index 224 is the filter byte of row 2. The value
    // 9 is outside the filter types 0 to 4.
    badFilter[(width * 3 + 1) * 2] = 9;
    // Compressing the changed rows gives a checksum that fits them; breaking it afterwards leaves
    // two faults in one file, which shows which is told first.
    Bytes badFilterAndChecksum = compressed(badFilter);
    badFilterAndChecksum.back() ^= 1;
    // Data after the checksum is left unread.
    Bytes trailing = zlib;
    trailing.insert(trailing.end(), {1, 2, 3});
    // Pieces of one byte part even the two bytes of the zlib header and each byte of the checksum;
    // the larger ones move the boundaries to other places in the codes.
    for (std::size_t piece : {1, 2, 3, 5, 8, 13, 64, 1000}) {
        // Both ways of reading have to give the same bytes and the same messages, so each file is
        // tried with and without seeking.
        for (bool seekable : {true, false}) {
            const std::string name = "pieces of " + std::to_string(piece) + (seekable ? "" : ", unseekable");
            EXPECT_EQ(outcome(splitFile(width, height, zlib, piece), seekable), whole) << name;
            EXPECT_EQ(outcome(splitFile(width, height, trailing, piece), seekable), whole) << name;
            EXPECT_EQ(outcome(splitFile(width, height, cut, piece), seekable), "Attempted to read over end of buffer. ")
                << name;
            EXPECT_EQ(outcome(splitFile(width, height, wrongChecksum, piece), seekable),
                      "zlib : zlib checksum missmatch")
                << name;
            // The checksum is told before what a row holds wrong.
            EXPECT_EQ(outcome(splitFile(width, height, badFilterAndChecksum, piece), seekable),
                      "zlib : zlib checksum missmatch")
                << name;
        }
    }
}
