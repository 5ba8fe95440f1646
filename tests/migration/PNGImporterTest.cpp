/*
 * Checks the PNG importer from two sides. Pictures written by libpng, in each pairing of a pixel
 * kind with a row filter, must decode to the bytes expectedBuffer gives and to matching metadata.
 * Files put together chunk by chunk with FileBuilder pin down row order, palette expansion,
 * skipped chunks and the message of each refusal. A last test flips single bits in written files,
 * repairs the CRCs and accepts no exception from decode that does not derive from ZARV::Exception.
 */
#include "tests/migration/PNGTestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace PNGTest;
using DeflateTest::noise;

namespace {

// Pairs what libpng is told to write with what the importer must report. Gray with alpha still
// reports INTENSITY and RGB without alpha still reports RGBA, so the channel count, not the
// format, tells whether alpha is present.
struct Kind {
    const char* name;
    int colorType;
    int bitDepth;
    uint32_t channels;
    const char* format;
};

// The palette kind expects 3 channels although the file holds one index per pixel, because the
// importer replaces indices by their colours.
const Kind kinds[] = {
    {"gray8", PNG_COLOR_TYPE_GRAY, 8, 1, "INTENSITY"},       {"gray16", PNG_COLOR_TYPE_GRAY, 16, 1, "INTENSITY"},
    {"grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, "INTENSITY"}, {"grayAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, "INTENSITY"},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, 3, "RGBA"},              {"rgb16", PNG_COLOR_TYPE_RGB, 16, 3, "RGBA"},
    {"rgba8", PNG_COLOR_TYPE_RGBA, 8, 4, "RGBA"},            {"rgba16", PNG_COLOR_TYPE_RGBA, 16, 4, "RGBA"},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 3, "RGBA"},
};

struct Filter {
    const char* name;
    int flag;
};

// The flags are libpng's filter masks. PNG_ALL_FILTERS lets libpng choose row by row, so one file
// can mix filter types.
const Filter filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"up", PNG_FILTER_UP},
                          {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of their types. Without them a failing parameter would be shown as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
void PrintTo(const Filter& filter, std::ostream* out) { *out << filter.name; }

// Rows under filter 0, each preceded by its filter byte.
Bytes unfiltered(const std::vector<Bytes>& rows) {
    Bytes filtered;
    for (const Bytes& row : rows) {
        // Filter type 0 leaves the row bytes as they are: {{1, 2}, {3, 4}} becomes 0 1 2 0 3 4.
        filtered.push_back(0);
        filtered.insert(filtered.end(), row.begin(), row.end());
    }
    return filtered;
}

} // namespace

class PNGImporterOracle : public testing::TestWithParam<std::tuple<Kind, Filter>> {};

TEST_P(PNGImporterOracle, DecodesWhatLibpngWrites) {
    auto [kind, filter] = GetParam();
    // An odd size, so that no row or pixel count lines up with anything.
    Picture picture = drawPicture(23, 11, kind.colorType, kind.bitDepth);
    WriteOptions options;
    options.filter = filter.flag;
    options.compressionBuffer = 64; // many IDAT chunks
    Bytes file = writeWithLibpng(picture, options);
    // An assertion that stops the test, since an empty file would only make every check below fail
    // for the same reason.
    ASSERT_FALSE(file.empty());
    Decoded decoded = decode(file);
    EXPECT_EQ(decoded.data, expectedBuffer(picture));
    EXPECT_EQ(decoded.metadata.get("Width"), "23");
    EXPECT_EQ(decoded.metadata.get("Height"), "11");
    EXPECT_EQ(decoded.metadata.channels, kind.channels);
    // PNG stores 16-bit samples with the high byte first, and the metadata must name that order.
    EXPECT_EQ(decoded.metadata.get("Type"),
              kind.bitDepth == 16 ? "16-bit unsigned big endian" : "8-bit unsigned little endian");
    EXPECT_EQ(decoded.metadata.get("Format"), kind.format);
    // Alignments of 0 stand for rows without padding. At 23 pixels an rgb8 row takes 69 bytes,
    // which rounding up to 4 would turn into 72.
    EXPECT_EQ(decoded.metadata.pixelAlignment, 0u);
    EXPECT_EQ(decoded.metadata.lineAlignment, 0u);
}

// Nine kinds times six filters give 54 tests.
INSTANTIATE_TEST_SUITE_P(Libpng, PNGImporterOracle, testing::Combine(testing::ValuesIn(kinds), testing::ValuesIn(filters)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Filter>>& info) {
                             // GoogleTest accepts just letters, digits and underscores here and
                             // needs unique names, such as gray8_none.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(PNGImporter, DecodesALargePictureInManyChunks) {
    // 301 x 257 RGBA pixels are 309428 bytes, well beyond deflate's 32 KiB window, so the decoder
    // has to carry its state across both window and chunk boundaries.
    Picture picture = drawPicture(301, 257, PNG_COLOR_TYPE_RGBA, 8);
    WriteOptions options;
    options.level = 9;
    options.compressionBuffer = 1000;
    Decoded decoded = decode(writeWithLibpng(picture, options));
    EXPECT_EQ(decoded.data, expectedBuffer(picture));
}

TEST(PNGImporter, HandsOverTheBottomRowFirst) {
    // The file's top row is red, green and its bottom row blue, white. The expected bytes start
    // with blue and white; the pixels within a row keep their order.
    Picture picture{2, 2, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}}, {}};
    Decoded decoded = decode(writeWithLibpng(picture));
    EXPECT_EQ(decoded.data, (Bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

TEST(PNGImporter, ExpandsPaletteIndices) {
    // The image data is one row: filter byte 0, then the indices 0 and 1, which select the triples
    // 10 20 30 and 40 50 60.
    Bytes file = FileBuilder()
                     .header(2, 1, 8, 3)
                     .chunk("PLTE", {10, 20, 30, 40, 50, 60})
                     .imageData({0, 0, 1})
                     .end()
                     .bytes;
    Decoded decoded = decode(file);
    EXPECT_EQ(decoded.data, (Bytes{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(decoded.metadata.channels, 3u);
    EXPECT_EQ(decoded.metadata.get("Format"), "RGBA");
}

TEST(PNGImporter, SkipsAncillaryChunksAnywhere) {
    // A lower-case first letter marks a chunk as ancillary, so even the unknown zzZz may be
    // skipped. The three extra chunks stand before the header, between header and image data, and
    // after the image data.
    Bytes file = FileBuilder()
                     .chunk("tEXt", {'a', 0, 'b'})
                     .header(1, 1, 8, 0)
                     .chunk("zzZz", noise(100, 1))
                     .imageData({0, 77})
                     .chunk("tIME", {7, 0xE8, 1, 1, 0, 0, 0})
                     .end()
                     .bytes;
    EXPECT_EQ(decode(file).data, Bytes{77});
}

TEST(PNGImporter, RejectsMalformedFiles) {
    // Prefix of the importer's own messages. Expectations without it belong to errors worded
    // elsewhere, such as the buffer's read error.
    const std::string png = "png : ";
    const Bytes gray = unfiltered({{1, 2}, {3, 4}});
    // Leaves the file without its end chunk, so that a case can add a chunk first or leave the end
    // out.
    auto grayFile = [&] { return FileBuilder().header(2, 2, 8, 0).imageData(gray); };
    Bytes badCrc = grayFile().end().bytes;
    // Signature (8), length (4), type (4) and header data (13) fill bytes 0 to 28, so byte 30 lies
    // in the header chunk's CRC.
    badCrc[30] ^= 0x40;
    Bytes badSignature = grayFile().end().bytes;
    badSignature[1] = 'p';
    Bytes cutInChunk = grayFile().end().bytes;
    // The end chunk is 12 bytes long. Dropping 6 leaves its length and half of its type, so the
    // data runs out inside a chunk; noEnd stops between chunks and gets a different message.
    cutInChunk.resize(cutInChunk.size() - 6);

    struct Case {
        const char* name;
        Bytes file;
        // Compared whole, spelling included, so rewording a message in the importer means changing
        // it here too.
        std::string message;
    };
    // Several files stop right after the offending chunk: their message shows that the refusal
    // comes there and not at the missing end. The limits are met closely. A 1-bit palette has room
    // for 2 entries and gets 3; two entries are addressed with index 2; filter types end at 4 and
    // a row uses 5. 0x10000 x 0x10000 gray needs 2^32 bytes, one more than 32 bits can count, and
    // 0x10000 x 0x8000 indices fit but not their three bytes per pixel.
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
        {"interlace", FileBuilder().header(1, 1, 8, 0, 1).bytes, "No support for PNG interlace method 1. "},
        {"colorType1", FileBuilder().header(1, 1, 8, 1).imageData({0, 0}).end().bytes, "No support for PNG color type 1. "},
        {"colorType7", FileBuilder().header(1, 1, 8, 7).imageData({0, 0}).end().bytes, "No support for PNG color type 7. "},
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
        {"oneBitGray", FileBuilder().header(8, 2, 1, 0).imageData({0, 0xAA, 0, 0x55}).end().bytes,
         png + "image data size missmatch"},
        {"fourBitPalette",
         FileBuilder().header(2, 2, 4, 3).chunk("PLTE", {1, 2, 3, 4, 5, 6}).imageData({0, 0x01, 0, 0x10}).end().bytes,
         png + "palette image data size missmatch"},
        {"sixteenBitPalette",
         FileBuilder().header(1, 1, 16, 3).chunk("PLTE", {1, 2, 3}).imageData({0, 0}).end().bytes,
         png + "palette indices wider than 8 bits"},
        {"tooMuchData", FileBuilder().header(2, 1, 8, 0).imageData(Bytes(100000, 0)).end().bytes,
         png + "image data size missmatch"},
        {"filterType5", FileBuilder().header(2, 2, 8, 0).imageData({0, 1, 2, 5, 3, 4}).end().bytes,
         "Value (5) out of bound (5). "},
        {"badZlib", FileBuilder().header(1, 1, 8, 0).chunk("IDAT", {0x78, 0x02}).end().bytes, png + "invalid zlib header"},
        {"noImageData", FileBuilder().header(1, 1, 8, 0).end().bytes, "Attempted to read over end of buffer. "},
        // Buffers beyond 32 bits are refused before anything is reserved.
        {"hugeGray", FileBuilder().header(0x10000, 0x10000, 8, 0).imageData({0}).end().bytes,
         png + "image dimensions exceed the largest buffer"},
        {"hugeRowBytes", FileBuilder().header(0xFFFFFFFF, 1, 16, 6).imageData({0}).end().bytes,
         png + "image dimensions exceed the largest buffer"},
        {"hugePalette",
         FileBuilder().header(0x10000, 0x8000, 8, 3).chunk("PLTE", {1, 2, 3}).imageData({0}).end().bytes,
         png + "image dimensions exceed the largest buffer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeError(c.file), c.message) << c.name;
    }
}

TEST(PNGImporter, LargeDeclaredSizeReservesNoMoreThanTheDataCanHold) {
    // 60000 x 60000 gray fits 32 bits, but the few bytes of data cannot
    // produce it: the file must fail on its size, not on an allocation.
    Bytes file = FileBuilder().header(60000, 60000, 8, 0).imageData({0, 1, 2}).end().bytes;
    // 60000 x 60000 is 3600000000, below 4294967296, so the dimension check lets it through.
    EXPECT_EQ(decodeError(file), "png : image data size missmatch");
}

TEST(PNGImporter, CorruptedFilesEndInFrameworkExceptions) {
    // Damage anywhere but in the CRCs, which are made to match again, so that
    // the damage reaches the header, palette and image data checks.
    Picture picture = drawPicture(19, 7, PNG_COLOR_TYPE_PALETTE, 8);
    WriteOptions options;
    options.compressionBuffer = 40;
    const std::vector<Bytes> originals = {writeWithLibpng(picture, options),
                                          writeWithLibpng(drawPicture(13, 5, PNG_COLOR_TYPE_RGBA, 16), options)};
    // A fixed start makes each run damage the same bits, so a reported round can be repeated.
    uint32_t seed = 5;
    std::set<std::string> messages;
    for (const Bytes& original : originals) {
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = original;
            // A linear congruential step; the unsigned arithmetic wraps at 2^32 by design.
            seed = seed * 1664525u + 1013904223u;
            // Flips one bit behind the 8-byte signature. The position drops the lowest 8 bits of
            // the seed, which repeat quickly in such a generator, and the top three bits choose
            // the bit, 0 to 7.
            damaged[8 + (seed >> 8) % (damaged.size() - 8)] ^= uint8_t(1u << (seed >> 29));
            // Walk the chunks and rewrite each CRC over the damaged bytes.
            for (size_t position = 8; position + 12 <= damaged.size();) {
                // Big-endian length, kept in 64 bits so that adding 12 and the position cannot
                // wrap when the damage makes it huge.
                uint64_t length = uint64_t(damaged[position]) << 24 | damaged[position + 1] << 16 |
                                  damaged[position + 2] << 8 | damaged[position + 3];
                // A damaged length can point past the file. The walk ends there, and the CRCs from
                // this chunk on stay as they were.
                if (position + 12 + length > damaged.size()) {
                    break;
                }
                // A chunk's CRC covers its type and data but not its length, hence the start at
                // offset 4 and the 4 extra bytes.
                uint32_t crc = uint32_t(crc32(0, damaged.data() + position + 4, uInt(length + 4)));
                for (int i = 0; i < 4; ++i) {
                    damaged[position + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
                }
                position += 12 + length;
            }
            try {
                // Returning normally is fine too: a flip inside a CRC is undone by the rewrite
                // above.
                decode(damaged);
            } catch (const ZARV::Exception& e) {
                messages.insert(e.message());
            } catch (...) {
                // Catches what does not derive from ZARV::Exception, std::bad_alloc for instance,
                // and lets the remaining rounds run.
                ADD_FAILURE() << "foreign exception in round " << round;
            }
        }
    }
    // The damage reached the distinct checks, not one early refusal.
    EXPECT_GE(messages.size(), 15u);
}
