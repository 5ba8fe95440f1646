// Progressive scans on hand-made streams. Expected images come from
// sequential files holding the coefficients the scans should leave behind.

#include "JPEGStreamBuilder.h"

#include <gtest/gtest.h>

using namespace JPEGOracle;
using Bytes = std::vector<std::uint8_t>;
using Block = std::map<std::uint32_t, std::int32_t>; // zigzag index to coefficient, 0 the DC value

namespace {

const std::string FORMAT = "class ZARV::Migration::FormatException: jpeg : ";

// A sequential gray file with the given coefficients per block.
Bytes sequential(std::uint16_t width, std::uint16_t height, const std::vector<Block>& blocks)
{
    JPEGStreamBuilder file;
    file.grayHeader(width, height).scan({{1, 0x00}});
    std::int32_t predictor = 0;
    for (Block block : blocks) {
        const std::int32_t dc = block[0];
        block.erase(0);
        file.block(dc - predictor, block);
        predictor = dc;
    }
    return file.end().bytes;
}

JPEGStreamBuilder progressiveGray(std::uint16_t width, std::uint16_t height)
{
    return JPEGStreamBuilder().grayHeader(width, height, 0xC2);
}

TEST(JPEGProgressiveTest, DCScansAloneGiveAnImage)
{
    JPEGStreamBuilder file = progressiveGray(16, 8);
    file.scan({{1, 0x00}}, 0, 0, 0x00).dc(12).dc(-30).end();
    EXPECT_EQ(importBytes(file.bytes).samples, importBytes(sequential(16, 8, {{{0, 12}}, {{0, -18}}})).samples);
}

TEST(JPEGProgressiveTest, DCSuccessiveApproximation)
{
    // A first pass with Al = 1 stores the predictor -3 as -6; a refinement
    // bit 1 with Al = 0 makes it -5.
    JPEGStreamBuilder first = progressiveGray(8, 8);
    first.scan({{1, 0x00}}, 0, 0, 0x01).dc(-3);
    JPEGStreamBuilder refined = first;
    first.end();
    refined.align().scan({{1, 0x00}}, 0, 0, 0x10).bits(1, 1).end();
    EXPECT_EQ(importBytes(first.bytes).samples, importBytes(sequential(8, 8, {{{0, -6}}})).samples);
    EXPECT_EQ(importBytes(refined.bytes).samples, importBytes(sequential(8, 8, {{{0, -5}}})).samples);
}

TEST(JPEGProgressiveTest, QuantizationIsTheTableAtTheEndOfTheImage)
{
    // Sequential blocks are dequantized as they are decoded, progressive
    // ones at the end: a table replaced after the scan counts only there.
    for (std::uint8_t code : {std::uint8_t(0xC0), std::uint8_t(0xC2)}) {
        JPEGStreamBuilder file = JPEGStreamBuilder().grayHeader(8, 8, code);
        if (code == 0xC0)
            file.scan({{1, 0x00}}).block(10);
        else
            file.scan({{1, 0x00}}, 0, 0, 0x00).dc(10);
        file.align().quantization(0, 4).end();
        EXPECT_EQ(importBytes(file.bytes).samples, Bytes(64, code == 0xC0 ? 138 : 133));
    }
}

TEST(JPEGProgressiveTest, ACRefinementKeepsTheSign)
{
    // First pass with Al = 1: coefficient 1 decoded as -1 (stored -2),
    // coefficient 2 as 1 (stored 2). The refinement with Al = 0 reads one
    // correction bit for each; a new coefficient 3 of +1 follows them.
    for (std::uint32_t correction : {0u, 1u}) {
        JPEGStreamBuilder file = progressiveGray(8, 8);
        file.scan({{1, 0x00}}, 0, 0, 0x00).dc(0).align();
        file.scan({{1, 0x00}}, 1, 63, 0x01).ac(0, -1).ac(0, 1).endOfBands(1).align();
        file.scan({{1, 0x00}}, 1, 63, 0x10).ac(0, 1).bits(correction, 1).bits(correction, 1);
        file.endOfBands(1).end();
        const std::int32_t grown = std::int32_t(correction);
        EXPECT_EQ(importBytes(file.bytes).samples,
                  importBytes(sequential(8, 8, {{{0, 0}, {1, -2 - grown}, {2, 2 + grown}, {3, 1}}})).samples)
            << "correction bit " << correction;
    }
}

TEST(JPEGProgressiveTest, RefinementRunsCountOnlyZeroHistory)
{
    // Coefficients 1 and 3 are known; a refinement value with run 2 skips
    // the zero-history coefficients 2 and 4 and lands on 5, correcting 1
    // and 3 on the way. An end-of-band run then corrects 1, 3 and 5 of
    // the next block.
    JPEGStreamBuilder file = progressiveGray(16, 8);
    file.scan({{1, 0x00}}, 0, 0, 0x00).dc(0).dc(0).align();
    file.scan({{1, 0x00}}, 1, 63, 0x01).ac(0, 1).ac(1, -1).endOfBands(1);
    file.ac(0, 1).ac(1, 1).ac(1, 1).endOfBands(1).align();
    file.scan({{1, 0x00}}, 1, 63, 0x10).ac(2, -1).bits(1, 1).bits(0, 1).endOfBands(2);
    file.bits(1, 1).bits(1, 1).bits(0, 1).end();
    EXPECT_EQ(
        importBytes(file.bytes).samples,
        importBytes(sequential(16, 8, {{{0, 0}, {1, 3}, {3, -2}, {5, -1}}, {{0, 0}, {1, 3}, {3, 3}, {5, 2}}})).samples);
}

TEST(JPEGProgressiveTest, RefinementZeroRunsPassHistory)
{
    // Known coefficients 2 and 19. A run of sixteen zeros (1, 3 to 17)
    // corrects 2 on the way; a value with run 1 then skips 18, corrects 19
    // and lands on 20. A run of sixteen that ends on the band's last
    // coefficient ends the block without an end of band.
    JPEGStreamBuilder file = progressiveGray(8, 8);
    file.scan({{1, 0x00}}, 0, 0, 0x00).dc(0).align();
    file.scan({{1, 0x00}}, 1, 63, 0x01).ac(1, 1).zeroRun().ac(0, -1).endOfBands(1).align();
    file.scan({{1, 0x00}}, 1, 63, 0x10).zeroRun().bits(1, 1).ac(1, 1).bits(1, 1).endOfBands(1).end();
    EXPECT_EQ(importBytes(file.bytes).samples,
              importBytes(sequential(8, 8, {{{0, 0}, {2, 3}, {19, -3}, {20, 1}}})).samples);
    JPEGStreamBuilder exact = progressiveGray(8, 8);
    exact.scan({{1, 0x00}}, 0, 0, 0x00).dc(0).align().scan({{1, 0x00}}, 1, 16, 0x10).zeroRun().end();
    EXPECT_EQ(importBytes(exact.bytes).samples, importBytes(sequential(8, 8, {{{0, 0}}})).samples);
}

TEST(JPEGProgressiveTest, EndOfBandRunSpansBlocks)
{
    // Nine blocks; a run of 5 met in block 3 ends blocks 3 to 7, and the
    // next code belongs to block 8.
    JPEGStreamBuilder file = progressiveGray(72, 8);
    file.scan({{1, 0x00}}, 0, 0, 0x00);
    for (int i = 0; i < 9; ++i)
        file.dc(0);
    file.align().scan({{1, 0x00}}, 1, 63, 0x00);
    std::vector<Block> expected(9, Block{{0, 0}});
    for (std::uint32_t b = 0; b < 3; ++b) {
        file.ac(0, 5 + std::int32_t(b)).endOfBands(1);
        expected[b][1] = 5 + std::int32_t(b);
    }
    file.endOfBands(5).ac(3, -9).endOfBands(1).end();
    expected[8][4] = -9;
    EXPECT_EQ(importBytes(file.bytes).samples, importBytes(sequential(72, 8, expected)).samples);
}

TEST(JPEGProgressiveTest, ACScanCoversTheComponentsOwnBlocks)
{
    // 16 x 16 with luma 2 x 2: an AC scan of Cb covers its single block.
    const std::vector<JPEGStreamBuilder::Component> components{{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}};
    JPEGStreamBuilder file;
    file.marker(0xD8).quantization(0, 8).frame(0xC2, 16, 16, components).standardTables();
    file.scan({{1, 0x00}, {2, 0x00}, {3, 0x00}}, 0, 0, 0x00);
    for (int i = 0; i < 6; ++i)
        file.dc(i == 4 ? 10 : 0);
    file.align().scan({{2, 0x00}}, 1, 63, 0x00).ac(0, 12).endOfBands(1).end();

    JPEGStreamBuilder expected;
    expected.marker(0xD8).quantization(0, 8).frame(0xC0, 16, 16, components).standardTables();
    expected.scan({{1, 0x00}, {2, 0x00}, {3, 0x00}});
    expected.block(0).block(0).block(0).block(0).block(10, {{1, 12}}).block(0).end();
    EXPECT_EQ(importBytes(file.bytes).samples, importBytes(expected.bytes).samples);
}

struct Refusal {
    const char* name;
    Bytes file;
    std::string failure;
};

class JPEGProgressiveRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(JPEGProgressiveRefusalTest, Fails) { EXPECT_EQ(importFailure(GetParam().file), GetParam().failure); }

JPEGStreamBuilder progressiveColor()
{
    JPEGStreamBuilder file;
    file.marker(0xD8).quantization(0, 8).frame(0xC2, 16, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    return file.standardTables();
}

// A gray file with a DC scan and then an AC scan of the given band.
JPEGStreamBuilder afterDC(std::uint8_t start, std::uint8_t end, std::uint8_t approximation, std::uint16_t width = 8)
{
    JPEGStreamBuilder file = progressiveGray(width, 8);
    file.scan({{1, 0x00}}, 0, 0, 0x00);
    for (std::uint16_t x = 0; x < width; x += 8)
        file.dc(0);
    return file.align().scan({{1, 0x00}}, start, end, approximation);
}

std::vector<Refusal> refusals()
{
    JPEGStreamBuilder wideRefinement;
    wideRefinement.grayHeader(8, 8, 0xC2).huffman(0x10, 8, {0x02, 0x00}).scan({{1, 0x00}}, 1, 63, 0x10).bits(0, 8);
    JPEGStreamBuilder wideFirst;
    wideFirst.grayHeader(8, 8, 0xC2).huffman(0x10, 8, {0x0B}).scan({{1, 0x00}}, 1, 63, 0x00).bits(0, 8).bits(0, 11);
    return {
        {"RestartInterval", progressiveGray(8, 8).segment(0xDD, {0, 1}).scan({{1, 0x00}}, 0, 0, 0).bytes,
         "class ZARV::SupportException: No support for restart interval in progressive JPEG. "},
        {"ACScanOfTwoComponents", progressiveColor().scan({{2, 0x00}, {3, 0x00}}, 1, 63, 0).bytes,
         FORMAT + "Only one component may be specified per AC scan of progressive JPEG. "},
        {"DCScanNotAlone", progressiveGray(8, 8).scan({{1, 0x00}}, 0, 5, 0).bytes,
         FORMAT + "DC component of progressive JPEG not alone. "},
        {"DCScanOfLumaOnly", progressiveColor().scan({{1, 0x00}}, 0, 0, 0).bytes,
         FORMAT + "All components must be specified for DC in single scan of progressive JPEG. "},
        {"DCScanNamingOneComponentTwice", progressiveColor().scan({{1, 0x00}, {2, 0x00}, {2, 0x00}}, 0, 0, 0).bytes,
         FORMAT + "All components must be specified for DC in single scan of progressive JPEG. "},
        {"ACScanOfUnknownComponent", progressiveGray(8, 8).scan({{9, 0x00}}, 1, 63, 0).bytes,
         "class ZARV::NotFoundException<unsigned int>: Could not find 9 in defined channels. "},
        {"DCScanOfUnknownComponent", progressiveGray(8, 8).scan({{9, 0x00}}, 0, 0, 0).bytes,
         "class ZARV::NotFoundException<unsigned int>: Could not find 9 in defined channels. "},
        {"RefinementWithTwoBits", wideRefinement.bytes, FORMAT + "More than 1 AC extend bits encountered. "},
        {"FirstPassWithElevenBits", wideFirst.bytes, FORMAT + "More than 10 AC extend bits encountered. "},
        {"StartAfterEnd", afterDC(5, 3, 0).bytes, FORMAT + "Invalid spectral selection in progressive JPEG. "},
        {"EndBeyond63", afterDC(1, 64, 0).bytes, FORMAT + "Invalid spectral selection in progressive JPEG. "},
        {"FirstPassValuePastBand", afterDC(1, 5, 0).ac(5, 1).end().bytes,
         FORMAT + "AC coefficient beyond the end of the spectral band. "},
        {"RefinementValuePastBand", afterDC(1, 2, 0x10).ac(2, 1).end().bytes,
         FORMAT + "AC refinement beyond the end of the spectral band. "},
        {"FirstPassEndOfBandsPastLastBlock", afterDC(1, 63, 0, 16).ac(0, 1).endOfBands(3).end().bytes,
         FORMAT + "End of band run beyond the last block. "},
        {"RefinementEndOfBandsPastLastBlock", afterDC(1, 63, 0x10).endOfBands(2).end().bytes,
         FORMAT + "End of band run beyond the last block. "},
    };
}

INSTANTIATE_TEST_SUITE_P(Scans, JPEGProgressiveRefusalTest, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

} // namespace
