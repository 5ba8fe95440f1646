// The marker loop, tables, sequential scans and output layout, on
// hand-made streams and on mutated libjpeg files.

#include "JPEGStreamBuilder.h"

#include "framework/image/ImageMetadata.h"

#include <gtest/gtest.h>

using namespace JPEGOracle;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Expected failures are compared as whole strings, the exception's type followed by its message,
// so trailing spaces count. These are the prefixes that many cases share.
const std::string FORMAT = "class ZARV::Migration::FormatException: jpeg : ";
const std::string SUPPORT = "class ZARV::SupportException: No support for ";
const std::string BOUND = "class ZARV::BoundException<unsigned int>: ";

// One flat 8 x 8 block. With these tables a DC step of 1 moves the samples by 1, so the picture is
// 128 + dc throughout; dc 5 gives 133.
Bytes grayBlock(std::int32_t dc)
{
    JPEGStreamBuilder file;
    file.grayHeader(8, 8).scan({{1, 0x00}}).block(dc).end();
    return file.bytes;
}

TEST(JPEGImporterTest, GrayImageKeepsTopLeftSamplesBottomRowFirst)
{
    // 10 x 10 needs 2 x 2 blocks; the DC differences make them 138, 98, 128, 138.
    JPEGStreamBuilder file;
    // Each DC value is a difference to the block before, in row order: the predictor runs 10, -30,
    // 0, 10, and 128 is added to each.
    file.grayHeader(10, 10).scan({{1, 0x00}}).block(10).block(-40).block(30).block(10).end();
    ZARV::BorrowConstBuffer buffer(file.bytes.data(), std::uint32_t(file.bytes.size()));
    ZARV::ConstBufferStream stream(buffer);
    // The importer is driven directly here, not through importBytes, so that the metadata, the raw
    // row order and the final stream position can be checked.
    ZARV::Jpeg::Importer importer;
    importer.attach(stream);
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    importer.read(data, metadata);

    EXPECT_EQ(metadata.get("Width"), "10");
    EXPECT_EQ(metadata.get("Height"), "10");
    EXPECT_EQ(metadata.get("Channels"), "1");
    EXPECT_EQ(metadata.get("Type"), "8-bit unsigned little endian");
    EXPECT_EQ(metadata.get("Format"), "INTENSITY");
    // Just the 10 x 10 samples of the picture, without the padding of the 16 x 16 area that the
    // blocks cover.
    ASSERT_EQ(data.size(), 100u);
    // Buffer row 0 is the picture's bottom row: blocks 2 and 3.
    EXPECT_EQ(data.constData()[0], 128);
    EXPECT_EQ(data.constData()[9], 138);
    EXPECT_EQ(data.constData()[99 - 9], 138);
    EXPECT_EQ(data.constData()[99], 98);
    EXPECT_EQ(data.constData()[10 * 8 + 7], 138); // picture row 1, column 7
    EXPECT_EQ(data.constData()[10 * 8 + 8], 98);
    // The stream is left just after the end-of-image marker.
    EXPECT_EQ(stream.tell(), file.bytes.size());
}

TEST(JPEGImporterTest, ZeroBlockGives128)
{
    // With all coefficients zero only the level shift of 128 is left.
    const Picture picture = importBytes(grayBlock(0));
    EXPECT_EQ(picture.samples, Bytes(64, 128));
}

TEST(JPEGImporterTest, AnACCoefficientShapesTheBlock)
{
    // Coefficient 1 is the lowest horizontal frequency: a left-to-right ramp
    // symmetric about the middle; 2 is the vertical one.
    for (std::uint32_t k : {1u, 2u}) {
        JPEGStreamBuilder file;
        file.grayHeader(8, 8).scan({{1, 0x00}}).block(0, {{k, 4}}).end();
        const Picture picture = importBytes(file.bytes);
        // Reads along the direction in which the block varies: the top row for coefficient 1, the
        // left column for coefficient 2.
        const auto at = [&](std::uint32_t i) { return int(picture.samples[k == 1 ? i : 8 * i]); };
        EXPECT_GT(at(0), at(3));
        EXPECT_LT(at(7), at(4));
        // The amplitude at the edge is about 5.5, so the ends are 134.05 and 122.95, which
        // truncate to 134 and 122. The two lost fractions add up to 1, hence 256 and not 257.
        EXPECT_EQ(at(0) + at(7), 256) << "k " << k; // 128.5 plus and minus the same amount, truncated
    }
}

TEST(JPEGImporterTest, SixBlockMCUOrder)
{
    // 16 x 16 with luma 2 x 2: four Y blocks row by row, then Cb, then Cr.
    JPEGStreamBuilder file;
    // The sampling byte holds the horizontal factor in its high half and the vertical one in its
    // low half, so 0x22 gives luma four blocks per MCU and 0x11 gives each chroma channel one.
    file.marker(0xD8).quantization(0, 8).frame(0xC0, 16, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    file.standardTables().scan({{1, 0x00}, {2, 0x00}, {3, 0x00}});
    // The luma predictor runs through -20, 10, 40 and 30, giving 108, 138, 168 and 158. Cb and Cr
    // have predictors of their own: their zero differences mean 128, not a continuation from
    // luma's 30.
    file.block(-20).block(30).block(30).block(-10).block(0).block(0).end();
    const Picture picture = importBytes(file.bytes);
    ASSERT_EQ(picture.channels, 3u);
    // importBytes returns the top row first, unlike the importer's own buffer, so y counts
    // downwards from the top of the picture.
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return picture.samples[3 * (16 * y + x)]; };
    EXPECT_EQ(pixel(0, 0), 108);
    EXPECT_EQ(pixel(8, 0), 138);
    EXPECT_EQ(pixel(0, 8), 168);
    EXPECT_EQ(pixel(8, 8), 158);
    // The resampling position of the last row and column rounds a hair past
    // the chroma plane; the edge is repeated there, so the border stays flat.
    EXPECT_EQ(pixel(15, 15), 158);
    EXPECT_EQ(pixel(15, 0), 138);
    // Neutral chroma: gray, up to the far corner.
    EXPECT_EQ(picture.samples[1], 108);
    EXPECT_EQ(picture.samples[2], 108);
    const std::size_t last = 3 * (16 * 16 - 1);
    EXPECT_EQ(picture.samples[last + 1], picture.samples[last]);
    EXPECT_EQ(picture.samples[last + 2], picture.samples[last]);
}

TEST(JPEGImporterTest, ChromaIsResampledWithCornersAligned)
{
    // 4:2:0, 32 x 16: the Cb plane is 16 x 8 with a left block at +40 and a
    // right one at -40. Corners of the image take the plane's corners, the
    // step between the blocks is spread over the pixels 15 and 16.
    JPEGStreamBuilder file;
    // The picture is two MCUs wide. The second Cb difference of -80 takes the predictor from 40 to
    // -40; luma and Cr stay neutral, so blue depends on Cb alone.
    file.marker(0xD8).quantization(0, 8).frame(0xC0, 32, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    file.standardTables().scan({{1, 0x00}, {2, 0x00}, {3, 0x00}});
    file.block(0).block(0).block(0).block(0).block(40).block(0);
    file.block(0).block(0).block(0).block(0).block(-80).block(0).end();
    const Picture picture = importBytes(file.bytes);
    const auto blue = [&](std::uint32_t x) { return int(picture.samples[3 * x + 2]); };
    EXPECT_EQ(blue(0), 198); // 128 + 1.772 * 40, truncated
    EXPECT_EQ(blue(14), 198);
    EXPECT_EQ(blue(31), 57);
    EXPECT_EQ(blue(17), 57);
    // Pixel x reads the plane at x * 15 / 31. Pixels 15 and 16 fall at 7.26 and 7.74, between the
    // last sample of the left block and the first of the right one, so both are mixtures. Pixels
    // 14 and 17 fall at 6.77 and 8.23, within one block.
    EXPECT_LT(blue(15), 198);
    EXPECT_GT(blue(15), blue(16));
    EXPECT_GT(blue(16), 57);
}

TEST(JPEGImporterTest, SamplingOfASingleComponentIsIgnored)
{
    JPEGStreamBuilder declared;
    // Taken literally, 0x22 would ask for four blocks per MCU. A lone component is coded block by
    // block, so 16 x 8 needs only the two blocks written here.
    declared.marker(0xD8).quantization(0, 8).frame(0xC0, 16, 8, {{1, 0x22, 0}});
    declared.standardTables().scan({{1, 0x00}}).block(10).block(-20).end();
    const Picture picture = importBytes(declared.bytes);
    EXPECT_EQ(picture.samples[0], 138);
    // The second block's predictor is 10 - 20 = -10, and 128 - 10 = 118.
    EXPECT_EQ(picture.samples[15], 118);
}

TEST(JPEGImporterTest, ExtraHuffmanCodeDecodesToZero)
{
    // DC code 1100 follows the twelve table codes; AC code 176 follows the 176.
    JPEGStreamBuilder file;
    file.grayHeader(16, 8).scan({{1, 0x00}});
    // The first block is ordinary. The second is written as raw codes: 1100 in 4 bits is the first
    // value after DC codes 0 to 11, and 176 in 8 bits the first after AC codes 0 to 175. Both must
    // be accepted and read as symbol 0.
    file.block(10).bits(12, 4).bits(176, 8).end();
    const Picture picture = importBytes(file.bytes);
    EXPECT_EQ(picture.samples[0], 138);
    EXPECT_EQ(picture.samples[15], 138); // zero difference, then end of block
}

TEST(JPEGImporterTest, SkipsBytesBeforeFirstMarkerAndIgnoresApplicationSegments)
{
    JPEGStreamBuilder file;
    // 0xFF 0x00 is not a marker and must be passed over. The two 0xFF at the end stand directly
    // before the real start-of-image marker and act as fill bytes.
    file.raw({'x', 0xFF, 0x00, 'y', 0xFF, 0xFF});
    file.raw(grayBlock(5));
    // Six raw bytes and the two of start-of-image come first, so offset 8 is the first place for a
    // segment. The lengths include their own two bytes: 4 means two bytes of content, and 2 means
    // an empty comment.
    file.bytes.insert(file.bytes.begin() + 8, {0xFF, 0xE1, 0x00, 0x04, 'a', 'b', 0xFF, 0xFE, 0x00, 0x02});
    EXPECT_EQ(importBytes(file.bytes).samples, Bytes(64, 133));
}

// Works on its own copy, so one valid file can serve many cases. An empty replacement deletes the
// range, a longer one shifts the rest; at + count must not pass the end.
Bytes replaced(Bytes bytes, std::size_t at, std::size_t count, const Bytes& with)
{
    bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count));
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), with.begin(), with.end());
    return bytes;
}

struct Malformed {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its group.
    const char* name;
    Bytes file;
    std::string failure;
};

class JPEGMalformedTest : public testing::TestWithParam<Malformed> {};

// importFailure returns an empty string when a file decodes, so a damaged file that is accepted
// fails here too.
TEST_P(JPEGMalformedTest, Fails) { EXPECT_EQ(importFailure(GetParam().file), GetParam().failure); }

// A valid stream up to the point where a scan can start: quantization table, frame and Huffman
// tables are in place. Each call returns a new builder, so the cases cannot disturb one another.
JPEGStreamBuilder gray() { return JPEGStreamBuilder().grayHeader(8, 8); }

Bytes truncatedAt(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<Malformed> markerCases()
{
    const Bytes valid = grayBlock(0);
    // The quantization segment takes 69 bytes: two for the marker, two for the length, one for
    // precision and destination, and 64 entries. Offset 71 is therefore the frame marker's 0xFF,
    // and 72 its code.
    const std::size_t frameAt = 2 + 69; // after SOI and DQT
    // Content of a Huffman segment: one byte for class and destination, then the number of codes
    // for each length from 1 to 16. All zeros declares no code; setting index 4 to 3 promises
    // three 4-bit codes whose values never follow.
    Bytes counts(17, 0);
    // The cases break one rule each. In HuffmanCodeSpaceFull, two 1-bit codes use up 0 and 1,
    // which leaves no room for the extra code the importer adds. In the destination byte the high
    // half is the table class and the low half the slot, so 0x04 and 0x20 fail on different
    // checks.
    return {
        {"EndBetweenSegments", truncatedAt(valid, valid.size() - 2),
         FORMAT + "Unexpected end of stream, no end of image segment detected. "},
        {"EndInsideSegment", truncatedAt(valid, 20),
         "class ZARV::StreamException: Attempted to read over end of buffer. "},
        {"NoMarkerWhereOneStarts", replaced(valid, frameAt, 1, {0x12}), FORMAT + "Expected start of marker segment. "},
        {"ArithmeticFrame", replaced(valid, frameAt + 1, 1, {0xC9}), SUPPORT + "JPEG marker c9. "},
        {"LowMarker", JPEGStreamBuilder().marker(0xD8).marker(0x01).bytes, SUPPORT + "JPEG marker 1. "},
        {"RestartOutsideScan", JPEGStreamBuilder().marker(0xD8).segment(0xD3, {}).bytes, SUPPORT + "JPEG marker d3. "},
        {"ScanBeforeFrame", JPEGStreamBuilder().marker(0xD8).standardTables().scan({{1, 0}}).bytes,
         FORMAT + "Scan before frame header. "},
        {"EndBeforeFrame", JPEGStreamBuilder().marker(0xD8).marker(0xD9).bytes,
         FORMAT + "End of image before frame header. "},
        {"ShortSegmentLength", JPEGStreamBuilder().marker(0xD8).raw({0xFF, 0xDB, 0x00, 0x01}).bytes,
         FORMAT + "Segment length smaller than its length field. "},
        {"HuffmanDestination4", JPEGStreamBuilder().marker(0xD8).huffman(0x04, 2, {1}).bytes,
         BOUND + "Value (4) out of bound (4). "},
        {"HuffmanClass2", JPEGStreamBuilder().marker(0xD8).huffman(0x20, 2, {1}).bytes,
         BOUND + "Value (2) out of bound (2). "},
        {"EmptyHuffmanTable", JPEGStreamBuilder().marker(0xD8).segment(0xC4, counts).bytes,
         FORMAT + "Empty huffman table. "},
        {"HuffmanCodeSpaceFull", JPEGStreamBuilder().marker(0xD8).huffman(0x00, 1, {3, 4}).bytes,
         FORMAT + "Huffman table codes exceed the code space. "},
        {"HuffmanValuesMissing", JPEGStreamBuilder().marker(0xD8).segment(0xC4, replaced(counts, 4, 1, {3})).bytes,
         "class ZARV::StreamException: Attempted to read over end of buffer. "},
        {"QuantizationPrecision16", JPEGStreamBuilder().marker(0xD8).quantization(0x10, 1).bytes,
         SUPPORT + "JPEG with other than 8-bit quantization table precision. "},
        {"QuantizationDestination4", JPEGStreamBuilder().marker(0xD8).quantization(0x04, 1).bytes,
         BOUND + "Value (4) out of bound (4). "},
        {"RestartIntervalTooLong", JPEGStreamBuilder().marker(0xD8).segment(0xDD, {0, 1, 0}).bytes,
         FORMAT + "Define restart interval segment larger than expected. "},
    };
}

INSTANTIATE_TEST_SUITE_P(Markers, JPEGMalformedTest, testing::ValuesIn(markerCases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

std::vector<Malformed> frameAndScanCases()
{
    const auto frame = [](std::uint8_t precision, std::vector<JPEGStreamBuilder::Component> components) {
        JPEGStreamBuilder file;
        file.marker(0xD8).frame(0xC0, 8, 8, components);
        // Start-of-image, the frame marker and the segment length take two bytes each, which puts
        // the precision at offset 6.
        file.bytes[6] = precision;
        return file.bytes;
    };
    // Block and end marker are valid, so the only thing wrong is what the selectors, the spectral
    // range or the approximation byte say.
    const auto withScan = [](std::vector<JPEGStreamBuilder::Selector> selectors, std::uint8_t start, std::uint8_t end,
                             std::uint8_t approximation) {
        return gray().scan(selectors, start, end, approximation).block(0).end().bytes;
    };
    Bytes longFrame = gray().bytes;
    // Header lengths are off by small amounts: a frame with one component needs 9 bytes of
    // content, so 10 is too long and 7 too short; a scan with one component needs 6. In
    // TooLargeForBuffers the size is refused from the frame header alone, as no scan follows. The
    // bytes C3 97 in its message are the UTF-8 multiplication sign.
    return {
        {"FrameTooLong", JPEGStreamBuilder().marker(0xD8).segment(0xC0, {8, 0, 8, 0, 8, 1, 1, 0x11, 0, 0}).bytes,
         FORMAT + "Frame header larger than expected. "},
        {"FrameTooShort", JPEGStreamBuilder().marker(0xD8).segment(0xC0, {8, 0, 8, 0, 8, 1, 1}).bytes,
         "class ZARV::StreamException: Attempted to read over end of buffer. "},
        {"Precision12", frame(12, {{1, 0x11, 0}}), SUPPORT + "JPEG with other than 8-bit sample precision. "},
        {"TwoComponents", frame(8, {{1, 0x11, 0}, {2, 0x11, 0}}), SUPPORT + "JPEG with channels other than 1 or 3. "},
        {"QuantizationSelector4", frame(8, {{1, 0x11, 4}}), BOUND + "Value (4) out of bound (4). "},
        {"SamplingZero", frame(8, {{1, 0x10, 0}, {2, 0x11, 0}, {3, 0x11, 0}}),
         FORMAT + "Sampling factor of 0 in frame header. "},
        {"TooLargeForBuffers",
         JPEGStreamBuilder().marker(0xD8).frame(0xC0, 65535, 65535, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}}).bytes,
         "class ZARV::Image::PictureSizeException: Picture of 65535 \xC3\x97 65535 pixels is larger than the limit of "
         "268435456 pixels."},
        {"ZeroLines", JPEGStreamBuilder().marker(0xD8).frame(0xC0, 8, 0, {{1, 0x11, 0}}).bytes,
         SUPPORT + "JPEG with zero lines or samples per line. "},
        {"ScanTooLong", gray().segment(0xDA, {1, 1, 0, 0, 63, 0, 0}).bytes,
         FORMAT + "Scan header larger than expected. "},
        {"ScanComponentCount", gray().scan({{1, 0}, {1, 0}}).bytes,
         FORMAT + "Sequential DCT scan does not have same number of components as frame. "},
        {"ScanComponentIdentifier", gray().scan({{2, 0}}).bytes,
         FORMAT + "Sequential DCT scan component does not match frame component. "},
        {"ScanHuffmanSelector4", gray().scan({{1, 0x40}}).bytes, BOUND + "Value (4) out of bound (4). "},
        {"ScanSpectralStart", withScan({{1, 0}}, 1, 63, 0),
         SUPPORT + "Sequential DCT JPEG with other than 0 start spectral selection. "},
        {"ScanSpectralEnd", withScan({{1, 0}}, 0, 62, 0),
         SUPPORT + "Sequential DCT JPEG with other than 63 end spectral selection. "},
        {"ScanApproximation", withScan({{1, 0}}, 0, 63, 0x10),
         SUPPORT + "Sequential DCT JPEG with other than 0 successive approximation. "},
        {"UndefinedHuffmanSlot", withScan({{1, 0x11}}, 0, 63, 0),
         "class ZARV::UninitializedException: JPEG huffman table not initialized. "},
        {"UndefinedQuantizationSlot",
         JPEGStreamBuilder()
             .marker(0xD8)
             .frame(0xC0, 8, 8, {{1, 0x11, 2}})
             .standardTables()
             .scan({{1, 0}})
             .block(0)
             .end()
             .bytes,
         "class ZARV::UninitializedException: JPEG quantization table not initialized. "},
    };
}

INSTANTIATE_TEST_SUITE_P(FramesAndScans, JPEGMalformedTest, testing::ValuesIn(frameAndScanCases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

std::vector<Malformed> entropyCases()
{
    // Puts the written entropy data between a valid scan header and the end marker, so a failure
    // comes from the coded data itself.
    const auto scanOf = [](auto write) {
        JPEGStreamBuilder file = gray();
        file.scan({{1, 0x00}});
        write(file);
        return file.end().bytes;
    };
    JPEGStreamBuilder bigDC;
    // Redefines DC slot 0 after the standard tables, and the later table counts. Its one 4-bit
    // code, 0000, now means category 12, one more than allowed.
    bigDC.grayHeader(8, 8).huffman(0x00, 4, {12}).scan({{1, 0x00}}).bits(0, 4).bits(0, 12).end();
    JPEGStreamBuilder bigAC;
    // The 1-bit code 0 stands for symbol 0x0B: no zeros skipped, then an 11-bit value, one bit
    // more than allowed.
    bigAC.grayHeader(8, 8).huffman(0x10, 1, {0x0B}).scan({{1, 0x00}}).dc(0).bits(0, 1).bits(0, 11).end();
    JPEGStreamBuilder sparse;
    // The table's own code is 00 and the extra one takes 01, so the bits 11 lead to no entry.
    sparse.grayHeader(8, 8).huffman(0x10, 2, {0x00}).scan({{1, 0x00}}).dc(0).bits(3, 2).end();
    // Coefficients count from 1 after the DC. Three zero runs of 16 lead to 49, and skipping 15
    // more lands on 64, one past the end. In the other case a coefficient at 1 and three runs lead
    // to 50, and the fourth run overshoots. In MarkerInsideEntropyData the 4-bit DC code and four
    // more bits fill exactly one byte, so the marker's 0xFF is read as data and 0xD0 is found
    // where 0x00 must follow.
    return {
        {"DCCategory12", bigDC.bytes, FORMAT + "More than 11 DC extend bits encountered. "},
        {"ACCategory11", bigAC.bytes, FORMAT + "More than 10 AC extend bits encountered. "},
        {"CodeIntoEmptySlot", sparse.bytes, FORMAT + "Invalid huffman code encountered. "},
        {"RunPastCoefficient63", scanOf([](JPEGStreamBuilder& f) { f.dc(0).zeroRun().zeroRun().zeroRun().ac(15, 1); }),
         FORMAT + "AC coefficient beyond the end of the block. "},
        {"ZeroRunPastCoefficient63",
         scanOf([](JPEGStreamBuilder& f) { f.dc(0).ac(0, 1).zeroRun().zeroRun().zeroRun().zeroRun(); }),
         FORMAT + "AC coefficient beyond the end of the block. "},
        {"EndOfBandRunInSequential", scanOf([](JPEGStreamBuilder& f) { f.dc(0).endOfBands(2); }),
         FORMAT + "Encountered larger than EOB0 in sequential mode. "},
        {"EntropyDataRunsOut", gray().scan({{1, 0x00}}).dc(0).ac(0, 1).bits(0, 3).bytes,
         "class ZARV::StreamException: Attempted to read over end of buffer. "},
        {"MarkerInsideEntropyData", scanOf([](JPEGStreamBuilder& f) { f.dc(0).bits(0, 4).marker(0xD0); }),
         FORMAT + "Expected stuff byte (0x00), got 0xd0"},
    };
}

INSTANTIATE_TEST_SUITE_P(EntropyCoding, JPEGMalformedTest, testing::ValuesIn(entropyCases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// libjpeg file of 8 x 8 MCUs with a restart marker after every MCU.
Bytes restartFile()
{
    // Four blocks side by side with a restart interval of 1 give three markers between them,
    // numbered 0xD0 to 0xD2.
    Picture picture{32, 8, 1, Bytes(256)};
    for (std::size_t i = 0; i < picture.samples.size(); ++i)
        picture.samples[i] = std::uint8_t(i * 7);
    return encode(picture, {false, 90, 1, 1, 1});
}

// Position of the first match, or the size of bytes if there is none, so callers can test for a
// miss by comparing with size().
std::size_t find(const Bytes& bytes, const Bytes& pattern)
{
    return std::size_t(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) - bytes.begin());
}

TEST(JPEGImporterTest, RestartMarkerErrors)
{
    const Bytes file = restartFile();
    // The untouched file must decode, otherwise the failures below would prove nothing about the
    // markers.
    ASSERT_EQ(importFailure(file), "");
    const std::size_t second = find(file, {0xFF, 0xD1});
    ASSERT_LT(second, file.size());
    EXPECT_EQ(importFailure(replaced(file, second, 2, {0xFF, 0xD2})), FORMAT + "Expected reset count 1, got 2");
    // Fill bytes, accepted before the first marker of a file, are refused in front of a restart
    // marker.
    EXPECT_EQ(importFailure(replaced(file, second, 2, {0xFF, 0xFF, 0xD1})), FORMAT + "Expected reset marker, got 0xff");
    EXPECT_EQ(importFailure(replaced(file, second, 2, {0xFF, 0xC4})), FORMAT + "Expected reset marker, got 0xc4");
    EXPECT_EQ(importFailure(replaced(file, second, 1, {0x12})), FORMAT + "Expected marker. ");
    const std::size_t interval = find(file, {0xFF, 0xDD});
    // Removing the six bytes of the restart interval segment switches restarts off, so the first
    // restart marker is taken for entropy data.
    EXPECT_EQ(importFailure(replaced(file, interval, 6, {})), FORMAT + "Expected stuff byte (0x00), got 0xd0");
}

TEST(JPEGImporterTest, RestartIntervalCountsBlocksOfWholeMCUs)
{
    // Interval 2 with six blocks per MCU: a marker after every 12 blocks,
    // numbered from 0 in each scan.
    JPEGStreamBuilder file;
    file.marker(0xD8).quantization(0, 8).frame(0xC0, 48, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    // The content is the interval as a 16-bit number, high byte first: 2 MCUs.
    file.standardTables().segment(0xDD, {0, 2});
    file.scan({{1, 0x00}, {2, 0x00}, {3, 0x00}});
    for (std::uint8_t mcu = 0; mcu < 3; ++mcu) {
        // Three MCUs with an interval of 2 need just one marker, before the third. The bits must
        // be padded to a whole byte first, because a marker starts on a byte boundary.
        if (mcu == 2)
            file.align().marker(0xD0);
        // First luma block of the MCU. The second MCU's zero differences keep the predictor at 10,
        // so without a reset the third would reach 30 and give 158.
        file.block(mcu == 0 ? 10 : mcu == 2 ? 20 : 0);
        for (int i = 0; i < 5; ++i)
            file.block(0);
    }
    file.end();
    const Picture picture = importBytes(file.bytes);
    EXPECT_EQ(picture.samples[0], 138);
    EXPECT_EQ(picture.samples[3 * 32], 148); // the predictor restarts at the marker: 20, not 30
}

} // namespace
