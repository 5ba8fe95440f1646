// Hashes of the importer's output, recorded from the first, plain decoder,
// so that faster internals are held to the same bytes.
#include "tests/png/PNGTestSupport.h"

#include <gtest/gtest.h>

using namespace PNGTest;

namespace {

// One recorded result: how libpng is told to write the picture, and the CRC-32 that hashOf must
// give for its decoded form.
struct Golden {
    int colorType;
    int bitDepth;
    int filter;
    std::uint32_t crc;
};

// Color types are PNG's own numbers: 0 gray, 2 RGB, 3 palette, 4 gray with alpha, 6 RGBA. The hash
// is the same across the six filters of a kind, because a filter changes how rows are stored and
// not the pixels. A mismatch under one filter alone therefore points at the undoing of that
// filter.
const Golden goldens[] = {
    {0, 8, PNG_FILTER_NONE, 0x849A753Bu},   {0, 8, PNG_FILTER_SUB, 0x849A753Bu},
    {0, 8, PNG_FILTER_UP, 0x849A753Bu},     {0, 8, PNG_FILTER_AVG, 0x849A753Bu},
    {0, 8, PNG_FILTER_PAETH, 0x849A753Bu},  {0, 8, PNG_ALL_FILTERS, 0x849A753Bu},
    {0, 16, PNG_FILTER_NONE, 0x5794CD9Bu},  {0, 16, PNG_FILTER_SUB, 0x5794CD9Bu},
    {0, 16, PNG_FILTER_UP, 0x5794CD9Bu},    {0, 16, PNG_FILTER_AVG, 0x5794CD9Bu},
    {0, 16, PNG_FILTER_PAETH, 0x5794CD9Bu}, {0, 16, PNG_ALL_FILTERS, 0x5794CD9Bu},
    {4, 8, PNG_FILTER_NONE, 0xE7040842u},   {4, 8, PNG_FILTER_SUB, 0xE7040842u},
    {4, 8, PNG_FILTER_UP, 0xE7040842u},     {4, 8, PNG_FILTER_AVG, 0xE7040842u},
    {4, 8, PNG_FILTER_PAETH, 0xE7040842u},  {4, 8, PNG_ALL_FILTERS, 0xE7040842u},
    {4, 16, PNG_FILTER_NONE, 0xAB6EDD0Cu},  {4, 16, PNG_FILTER_SUB, 0xAB6EDD0Cu},
    {4, 16, PNG_FILTER_UP, 0xAB6EDD0Cu},    {4, 16, PNG_FILTER_AVG, 0xAB6EDD0Cu},
    {4, 16, PNG_FILTER_PAETH, 0xAB6EDD0Cu}, {4, 16, PNG_ALL_FILTERS, 0xAB6EDD0Cu},
    {2, 8, PNG_FILTER_NONE, 0xDC7A4864u},   {2, 8, PNG_FILTER_SUB, 0xDC7A4864u},
    {2, 8, PNG_FILTER_UP, 0xDC7A4864u},     {2, 8, PNG_FILTER_AVG, 0xDC7A4864u},
    {2, 8, PNG_FILTER_PAETH, 0xDC7A4864u},  {2, 8, PNG_ALL_FILTERS, 0xDC7A4864u},
    {2, 16, PNG_FILTER_NONE, 0xA74BC655u},  {2, 16, PNG_FILTER_SUB, 0xA74BC655u},
    {2, 16, PNG_FILTER_UP, 0xA74BC655u},    {2, 16, PNG_FILTER_AVG, 0xA74BC655u},
    {2, 16, PNG_FILTER_PAETH, 0xA74BC655u}, {2, 16, PNG_ALL_FILTERS, 0xA74BC655u},
    {6, 8, PNG_FILTER_NONE, 0xB0912396u},   {6, 8, PNG_FILTER_SUB, 0xB0912396u},
    {6, 8, PNG_FILTER_UP, 0xB0912396u},     {6, 8, PNG_FILTER_AVG, 0xB0912396u},
    {6, 8, PNG_FILTER_PAETH, 0xB0912396u},  {6, 8, PNG_ALL_FILTERS, 0xB0912396u},
    {6, 16, PNG_FILTER_NONE, 0xD8F9FF24u},  {6, 16, PNG_FILTER_SUB, 0xD8F9FF24u},
    {6, 16, PNG_FILTER_UP, 0xD8F9FF24u},    {6, 16, PNG_FILTER_AVG, 0xD8F9FF24u},
    {6, 16, PNG_FILTER_PAETH, 0xD8F9FF24u}, {6, 16, PNG_ALL_FILTERS, 0xD8F9FF24u},
    {3, 8, PNG_FILTER_NONE, 0x1189B439u},   {3, 8, PNG_FILTER_SUB, 0x1189B439u},
    {3, 8, PNG_FILTER_UP, 0x1189B439u},     {3, 8, PNG_FILTER_AVG, 0x1189B439u},
    {3, 8, PNG_FILTER_PAETH, 0x1189B439u},  {3, 8, PNG_ALL_FILTERS, 0x1189B439u},
};

// Covers the description as well as the pixels, so a changed type or format name fails even with
// equal bytes. The order of the fields and the spaces between them are part of the recorded
// values.
std::uint32_t hashOf(const Decoded& decoded)
{
    std::string described = decoded.metadata.get("Width") + " " + decoded.metadata.get("Height") + " " +
                            std::to_string(decoded.metadata.channels) + " " + decoded.metadata.get("Type") + " " +
                            decoded.metadata.get("Format");
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(described.data()), uInt(described.size()));
    // Continuing from the first CRC gives the same value as one CRC over the text followed by the
    // pixels.
    return std::uint32_t(crc32(crc, decoded.data.data(), uInt(decoded.data.size())));
}

} // namespace

TEST(PNGGolden, OutputsMatchTheRecordedHashes)
{
    for (const Golden& golden : goldens) {
        WriteOptions options;
        options.filter = golden.filter;
        // A small output buffer makes libpng split the compressed data into several IDAT chunks.
        options.compressionBuffer = 512;
        // The size and the drawing go into every hash, so changing either means recording the
        // whole table again.
        Picture picture = drawPicture(61, 29, golden.colorType, golden.bitDepth);
        Decoded decoded = decode(writeWithLibpng(picture, options));
        EXPECT_EQ(hashOf(decoded), golden.crc) << golden.colorType << " " << golden.bitDepth << " " << golden.filter;
    }
}
