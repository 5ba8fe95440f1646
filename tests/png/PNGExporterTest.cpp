/*
 * Checks the PNG exporter by encoding pixel buffers into memory and reading the result back by
 * separate routes: through libpng, through the project's own importer, and by splitting the file
 * into raw chunks. The buffers hold the bottom row first while PNG stores the top row first, so a
 * missing flip shows against libpng even if exporter and importer agreed with each other. Layouts
 * the exporter refuses are checked last, by the text of the exception and by the stream staying
 * empty.
 */
#include "framework/deflate/Inflater.h"
#include "framework/png/Exporter.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/ShowLikeImage.h"

#include <gtest/gtest.h>

using namespace PNGTest;
using ZARV::Image::ImageMetadata;

namespace {

// Describes a tightly packed image. The last constructor argument is the size of a whole pixel, so
// three channels of 16 bits pass 48. Samples wider than a byte are marked big endian, which is the
// byte order PNG stores.
ImageMetadata metadataFor(std::uint32_t width, std::uint32_t height, std::uint32_t channels, std::uint32_t bits)
{
    ImageMetadata metadata(width, height, channels, bits * channels);
    metadata.type.bigEndian = bits > 8;
    return metadata;
}

// Runs one export into memory and returns a copy of the file. The exporter holds a pointer to the
// stream and the stream is built over the buffer, so the declaration order matters: locals are
// destroyed in reverse, and each object outlives the one that uses it.
Bytes encode(const Bytes& buffer, const ZARV::Image::Metadata& metadata)
{
    ZARV::IncrementalBuffer written;
    ZARV::BufferStream stream(written);
    ZARV::Png::Exporter exporter;
    exporter.stream = &stream;
    exporter.write(ZARV::BorrowConstBuffer(buffer.data(), std::uint32_t(buffer.size())), metadata);
    return Bytes(written.constData(), written.constData() + written.size());
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a file into its chunks without checking their CRCs. The walk starts at 8, behind the
// signature, and a chunk takes 12 bytes besides its data: four each for length, type and CRC.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    for (std::size_t position = 8; position + 12 <= file.size();) {
        // PNG lengths are big endian and count the data alone, so 0, 0, 0, 13 for a header chunk
        // moves the position on by 25.
        std::uint32_t length = std::uint32_t(file[position] << 24 | file[position + 1] << 16 | file[position + 2] << 8 |
                                             file[position + 3]);
        chunks.push_back({std::string(file.begin() + long(position) + 4, file.begin() + long(position) + 8),
                          Bytes(file.begin() + long(position) + 8, file.begin() + long(position + 8 + length))});
        position += 12 + length;
    }
    return chunks;
}

} // namespace

TEST(PNGExporter, LibpngAndOurImporterReadTheDrawnPixels)
{
    struct Kind {
        int colorType;
        int bitDepth;
    };
    // Gray with alpha is absent because the exporter refuses two channels, as the last test shows.
    for (Kind kind : {Kind{PNG_COLOR_TYPE_GRAY, 8}, Kind{PNG_COLOR_TYPE_GRAY, 16}, Kind{PNG_COLOR_TYPE_RGB, 8},
                      Kind{PNG_COLOR_TYPE_RGB, 16}, Kind{PNG_COLOR_TYPE_RGBA, 8}, Kind{PNG_COLOR_TYPE_RGBA, 16}}) {
        Picture drawn = drawPicture(37, 19, kind.colorType, kind.bitDepth);
        std::uint32_t channels = std::uint32_t(channelsOf(kind.colorType));
        const Bytes buffer = expectedBuffer(drawn);
        Bytes file = encode(buffer, metadataFor(37, 19, channels, std::uint32_t(kind.bitDepth)));
        Picture read;
        // An assertion rather than an expectation, since the comparisons below mean nothing when
        // libpng could not read the file.
        ASSERT_TRUE(readWithLibpng(file, read)) << kind.colorType << "/" << kind.bitDepth;
        EXPECT_EQ(read.colorType, kind.colorType);
        EXPECT_EQ(read.bitDepth, kind.bitDepth);
        EXPECT_EQ(read.rows, drawn.rows) << kind.colorType << "/" << kind.bitDepth;
        EXPECT_EQ(decode(file).data, buffer) << kind.colorType << "/" << kind.bitDepth;
    }
}

TEST(PNGExporter, PacksSubByteGrayRowsIntoWholeBytes)
{
    // Width 10 leaves a partial last byte in every row at each depth.
    for (std::uint32_t bits : {1u, 2u, 4u}) {
        // Rounds the bits of a row up to whole bytes: 10 pixels take 2, 3 and 5 bytes at depths 1,
        // 2 and 4.
        const std::uint32_t lineBytes = (10 * bits + 7) / 8;
        Bytes buffer = DeflateTest::noise(lineBytes * 3, bits);
        Bytes file = encode(buffer, metadataFor(10, 3, 1, bits));
        Picture read;
        ASSERT_TRUE(readWithLibpng(file, read)) << bits;
        EXPECT_EQ(read.bitDepth, int(bits));
        ASSERT_EQ(read.rows.size(), 3u);
        const std::uint8_t unused = std::uint8_t(0xFF >> ((10 * bits) % 8));
        for (std::uint32_t y = 0; y < 3; ++y) {
            // Row y counts from the top, the buffer from the bottom, so y = 0 is compared with the
            // last of the three lines, at offset 2 * lineBytes.
            Bytes expected(buffer.begin() + (2 - y) * lineBytes, buffer.begin() + (3 - y) * lineBytes);
            // libpng need not keep the padding bits of the last byte.
            expected.back() &= std::uint8_t(~unused);
            read.rows[y].back() &= std::uint8_t(~unused);
            EXPECT_EQ(read.rows[y], expected) << bits << " bits, row " << y;
        }
    }
}

TEST(PNGExporter, WritesOneImageDataChunkOfRowsTopRowFirst)
{
    // Bottom row (blue, white) first in the buffer, as the importer hands it over.
    const Bytes buffer = {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    Bytes file = encode(buffer, metadataFor(2, 2, 3, 8));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 2 and height 2 as big endian words, then bit depth 8, color type 2 for RGB, and zero
    // for the compression, filter and interlace methods.
    EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    // The IEND chunk's CRC is the well-known one.
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0xAE, 0x42, 0x60, 0x82}));

    // Two rows of a filter byte and six colour bytes; the rows' filters are
    // the encoder's choice, the pixels are not.
    Bytes inflated(15);
    // Capacity on the way in, inflated length on the way out. The one byte beyond the expected 2 *
    // (1 + 6) = 14 lets a stream that is slightly too long show up as a wrong size.
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, chunks[1].data.data(), uLong(chunks[1].data.size())), Z_OK);
    EXPECT_EQ(size, 14u);
    Picture read;
    ASSERT_TRUE(readWithLibpng(file, read));
    // Red and green on top, blue and white below: the two halves of the buffer in swapped order.
    EXPECT_EQ(read.rows, (std::vector<Bytes>{{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}}));
}

TEST(PNGExporter, FlatAreasCompressToAFractionOfTheirSize)
{
    // A board of discs on a plain background, as the show command draws it.
    ShowLike::Image image = ShowLike::draw(40, 8.0f);
    const Bytes buffer(image.pixels.constData(), image.pixels.constData() + image.pixels.size());
    Bytes file = encode(buffer, image.metadata);
    EXPECT_LT(file.size(), buffer.size() / 20);
    EXPECT_EQ(decode(file).data, buffer);
}

TEST(PNGExporter, SixteenBitGrayRoundTripsByteForByte)
{
    Picture drawn = drawPicture(9, 6, PNG_COLOR_TYPE_GRAY, 16);
    // Starts from a file libpng wrote, so that the exporter is given the metadata the importer
    // really produces and not a hand-made copy of it.
    Decoded first = decode(writeWithLibpng(drawn));
    EXPECT_EQ(first.metadata.get("Type"), "16-bit unsigned big endian");
    Bytes written = encode(first.data, first.metadata);
    Decoded second = decode(written);
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(second.metadata.get("Type"), "16-bit unsigned big endian");
    EXPECT_EQ(second.metadata.get("Width"), "9");
    EXPECT_EQ(second.metadata.get("Height"), "6");
    // Writing what was read again gives the same file.
    EXPECT_EQ(encode(second.data, second.metadata), written);
}

TEST(PNGExporter, RefusesWhatPNGCannotHoldBeforeWritingAnything)
{
    // Starts from a valid 2 x 2 description and lets the case spoil one aspect of it, so that the
    // refusal can be traced to that change.
    auto with = [](std::uint32_t channels, std::uint32_t bits, auto change) {
        ImageMetadata metadata = metadataFor(2, 2, channels, bits);
        change(metadata);
        return metadata;
    };
    auto same = [](ImageMetadata&) {};
    struct Case {
        const char* name;
        ImageMetadata metadata;
        std::string message;
    };
    // Messages are compared letter by letter. With both alignments set, the line alignment is the
    // one reported. The short buffer case is valid in format but needs 2 * 2 pixels * 4 channels *
    // 2 bytes = 32 bytes, where the shared buffer below has 16.
    const std::vector<Case> cases = {
        {"grayAlpha", with(2, 8, same), "No support for INTENSITY with 2 channels. "},
        {"fiveChannels", with(5, 8, same), "No support for RGBA with 5 channels. "},
        {"bgra", with(4, 8, [](ImageMetadata& m) { m.format = ImageMetadata::Format::BGRA; }), "No support for BGRA. "},
        {"lineAlignment", with(3, 8, [](ImageMetadata& m) { m.lineAlignment = 32; }),
         "No support for non-zero image line alignment. "},
        {"pixelAlignment", with(3, 8, [](ImageMetadata& m) { m.pixelAlignment = 32; }),
         "No support for non-zero image pixel alignment. "},
        {"bothAlignments", with(3, 8, [](ImageMetadata& m) { m.lineAlignment = m.pixelAlignment = 32; }),
         "No support for non-zero image line alignment. "},
        {"gray3", with(1, 3, same), "No support for combination of bith depth and color type. "},
        {"gray32", with(1, 32, same), "No support for combination of bith depth and color type. "},
        {"rgb4", with(3, 4, same), "No support for combination of bith depth and color type. "},
        {"shortBuffer", with(4, 16, same), "Value (32) out of bound (16). "},
    };
    const Bytes buffer(16, 0);
    for (const Case& c : cases) {
        ZARV::IncrementalBuffer written;
        ZARV::BufferStream stream(written);
        ZARV::Png::Exporter exporter;
        exporter.stream = &stream;
        // Stays in place if write returns normally, so an accepted layout fails with a readable
        // text.
        std::string message = "no exception";
        try {
            exporter.write(ZARV::BorrowConstBuffer(buffer.data(), std::uint32_t(buffer.size())), c.metadata);
        } catch (const ZARV::Exception& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message) << c.name;
        // The checks have to run before the signature goes out, or a refused export would leave a
        // broken file behind.
        EXPECT_EQ(written.size(), 0u) << c.name;
    }
}
