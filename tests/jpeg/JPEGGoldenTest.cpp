// The importer's output bytes on libjpeg files of every sampling pattern,
// against hashes recorded from the plain decoder (64-term inverse DCT,
// one-bit-at-a-time Huffman walk, full-size chroma planes).

#include "JPEGStreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace JPEGOracle;

namespace {

struct Golden {
    const char* name;
    std::uint32_t channels, width, height;
    Encoding encoding;
    std::uint64_t hash;
};

// FNV-1a over the size and the buffer, rows as the importer hands them over.
std::uint64_t hashOf(const std::vector<std::uint8_t>& file)
{
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    importInto(file, data, metadata);
    std::uint64_t hash = 0xCBF29CE484222325u;
    auto add = [&](std::uint32_t byte) { hash = (hash ^ byte) * 0x100000001B3u; };
    for (std::uint32_t value : {metadata.width, metadata.height, metadata.channels})
        for (int shift = 0; shift < 32; shift += 8)
            add((value >> shift) & 0xFF);
    for (std::uint32_t i = 0; i < data.size(); ++i)
        add(data.constData()[i]);
    return hash;
}

std::vector<std::uint8_t> fileOf(const Golden& c)
{
    return encode(photoLike(c.width, c.height, c.channels, c.width * 17 + c.height), c.encoding);
}

class JPEGGoldenTest : public testing::TestWithParam<Golden> {};

TEST_P(JPEGGoldenTest, OutputBytesAreUnchanged)
{
    const Golden& c = GetParam();
    const std::uint64_t hash = hashOf(fileOf(c));
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, c.hash) << "now " << text;
}

// Successive approximation on DC and AC to several depths, bands split
// unevenly and differently per channel.
const std::vector<jpeg_scan_info> colorScript = {
    {3, {0, 1, 2}, 0, 0, 0, 2}, {1, {0}, 1, 2, 0, 2},  {1, {0}, 3, 9, 0, 2},  {1, {0}, 10, 63, 0, 2},
    {1, {1}, 1, 63, 0, 1},      {1, {2}, 1, 5, 0, 0},  {1, {2}, 6, 63, 0, 0}, {3, {0, 1, 2}, 0, 0, 2, 1},
    {1, {0}, 1, 63, 2, 1},      {1, {1}, 1, 63, 1, 0}, {1, {0}, 1, 9, 1, 0},  {1, {0}, 10, 63, 1, 0},
    {3, {0, 1, 2}, 0, 0, 1, 0},
};
// Three refinement passes over single coefficients and a wide band.
const std::vector<jpeg_scan_info> grayScript = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 1, 0, 3},  {1, {0}, 2, 63, 0, 3}, {1, {0}, 1, 63, 3, 2},
    {1, {0}, 1, 1, 2, 1}, {1, {0}, 2, 63, 2, 1}, {1, {0}, 1, 63, 1, 0},
};

const Golden cases[] = {
    {"Gray", 1, 61, 45, {false, 90, 1, 1, 0}, 0x2A971B4E9F5D8E21u},
    {"GrayRestarts", 1, 40, 33, {false, 80, 1, 1, 3}, 0xA6C03A0094E34761u},
    {"GrayProgressive", 1, 57, 39, {true, 90, 1, 1, 0}, 0xF1F371695F7467F9u},
    {"GrayOnePixel", 1, 1, 1, {false, 90, 1, 1, 0}, 0x73602F582DBC201Cu},
    {"GrayQuality100", 1, 33, 35, {false, 100, 1, 1, 0}, 0xC96EA965BBD0FF07u},
    {"Color444", 3, 43, 29, {false, 90, 1, 1, 0}, 0x0F472BCE4EF2AC81u},
    {"Color444Progressive", 3, 43, 29, {true, 90, 1, 1, 0}, 0x0F472BCE4EF2AC81u},
    {"Color422", 3, 51, 37, {false, 90, 2, 1, 0}, 0x4A2DF8FC5131A5BAu},
    {"Color422Progressive", 3, 51, 37, {true, 90, 2, 1, 0}, 0x4A2DF8FC5131A5BAu},
    {"Color420", 3, 67, 49, {false, 90, 2, 2, 0}, 0x97482C179535C8EBu},
    {"Color420Progressive", 3, 67, 49, {true, 90, 2, 2, 0}, 0x97482C179535C8EBu},
    {"Color420Restarts", 3, 70, 45, {false, 85, 2, 2, 2}, 0x55698392FEE1E976u},
    {"Color420Quality100", 3, 48, 40, {false, 100, 2, 2, 0}, 0xE0232FD4605D6EC9u},
    {"Color420ProgressiveQuality30", 3, 45, 61, {true, 30, 2, 2, 0}, 0xFB106884D3C1E165u},
    {"Color411", 3, 75, 21, {false, 90, 4, 1, 0}, 0x7DA00389C08FC12Fu},
    {"Color411Progressive", 3, 75, 21, {true, 90, 4, 1, 0}, 0x7DA00389C08FC12Fu},
    {"Color440", 3, 31, 53, {false, 90, 1, 2, 0}, 0xC59C20B10120C1C7u},
    {"Color440Progressive", 3, 31, 53, {true, 90, 1, 2, 0}, 0xC59C20B10120C1C7u},
    {"Color31", 3, 50, 30, {false, 90, 3, 1, 0}, 0x77D98697A3DFCAB6u},
    {"Color42Progressive", 3, 77, 41, {true, 90, 4, 2, 0}, 0x24D2B6AA401EDEFEu},
    {"Color13Restarts", 3, 29, 70, {false, 90, 1, 3, 1}, 0xA674831A7010E3B2u},
    {"Color420OneColumn", 3, 1, 23, {false, 90, 2, 2, 0}, 0xB85FB801AE68647Bu},
    {"Color420OneRow", 3, 19, 1, {true, 90, 2, 2, 0}, 0x12268840BBB80630u},
    {"Color420Large", 3, 300, 211, {false, 90, 2, 2, 0}, 0x5CFF0F902BC7979Cu},
    // Large enough to be decoded in several batches and on several threads.
    {"Color420Tall", 3, 640, 1500, {false, 90, 2, 2, 0}, 0xB70AEEAF9621E470u},
    {"Color420TallProgressive", 3, 640, 1500, {true, 90, 2, 2, 0}, 0xB70AEEAF9621E470u},
    {"GrayTallRestarts", 1, 1000, 1100, {false, 85, 1, 1, 7}, 0x6F97BDE73E124B75u},
    {"Color422TallRestarts", 3, 700, 1200, {false, 90, 2, 1, 5}, 0xFBA1AF6BEB0FBC78u},
    {"Color440TallProgressive", 3, 333, 1037, {true, 75, 1, 2, 0}, 0x58612083D17F9CD7u},
    {"Color420OwnScript", 3, 93, 71, {true, 95, 2, 2, 0, &colorScript}, 0x73919B719AB0CF1Fu},
    {"Color444OwnScriptQuality50", 3, 120, 88, {true, 50, 1, 1, 0, &colorScript}, 0x79920A069750537Eu},
    {"GrayOwnScript", 1, 101, 67, {true, 98, 1, 1, 0, &grayScript}, 0x9C6D432DEEBC21F8u},
    {"GrayOwnScriptQuality20", 1, 64, 48, {true, 20, 1, 1, 0, &grayScript}, 0x0AD697FA6A896504u},
};

TEST_P(JPEGGoldenTest, ReferencePathsGiveTheSameBytes)
{
    const std::vector<std::uint8_t> file = fileOf(GetParam());
    ZARV::IncrementalBuffer fast, simple;
    ZARV::Image::ImageMetadata fastMetadata, simpleMetadata;
    importInto(file, fast, fastMetadata);
    importInto(file, simple, simpleMetadata, true);
    ASSERT_EQ(fast.size(), simple.size());
    EXPECT_EQ(std::memcmp(fast.constData(), simple.constData(), fast.size()), 0);
}

TEST(JPEGFastPathTest, ZeroProductsAndExtremeTermsMatchTheReference)
{
    // Quantization 8: the DC predictor 8192 makes a product of 65536, which
    // wraps to 0 in 16 bits, so a non-zero coefficient adds a zero term; the
    // next DC product wraps to a negative one; the AC terms at the limits of
    // their range cancel and clip.
    JPEGStreamBuilder file;
    file.grayHeader(56, 8).scan({{1, 0x00}});
    file.block(2047).block(2047).block(2047).block(2047).block(4, {{1, 1023}, {2, -1023}, {63, 1}});
    file.block(-2047, {{5, -1}, {9, 1}}).block(0, {{1, 1023}, {3, 1023}, {10, -1023}, {35, 1023}});
    file.end();
    ZARV::IncrementalBuffer fast, simple;
    ZARV::Image::ImageMetadata fastMetadata, simpleMetadata;
    importInto(file.bytes, fast, fastMetadata);
    importInto(file.bytes, simple, simpleMetadata, true);
    ASSERT_EQ(fast.size(), 56u * 8u);
    ASSERT_EQ(simple.size(), fast.size());
    EXPECT_EQ(std::memcmp(fast.constData(), simple.constData(), fast.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, JPEGGoldenTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

} // namespace
