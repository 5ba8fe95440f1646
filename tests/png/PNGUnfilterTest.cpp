#include "framework/png/Unfilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

using ZARV::Png::unfilterAverageRows;
using ZARV::Png::unfilterRow;

namespace {

std::vector<std::uint8_t> noiseBytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 24);
    }
    return bytes;
}

// A row unfiltered into a buffer of its own size exactly, so that a read or
// write past its end shows under the sanitizers, and the bytes around it
// stay untouched; or in place, the line one byte before its filtered bytes.
std::vector<std::uint8_t> unfiltered(std::uint8_t type, const std::vector<std::uint8_t>& filtered,
                                     const std::vector<std::uint8_t>& above, std::uint32_t pixelBytes, bool plain,
                                     bool inPlace)
{
    const auto count = std::uint32_t(above.size());
    if (inPlace) {
        std::vector<std::uint8_t> block(count + 1);
        std::copy(filtered.begin(), filtered.end(), block.begin() + 1);
        unfilterRow(type, block.data() + 1, above.data(), block.data(), count, pixelBytes, plain);
        block.pop_back();
        return block;
    }
    std::vector<std::uint8_t> line(count);
    unfilterRow(type, filtered.data(), above.data(), line.data(), count, pixelBytes, plain);
    return line;
}

} // namespace

// Every filter at every pixel size, on rows of every width up to a few
// dozen pixels and one long row: the processor's vectors give the bytes of
// the plain path.
TEST(PNGUnfilterTest, FastPathsMatchThePlainPath)
{
    std::vector<std::uint32_t> widths(40);
    std::iota(widths.begin(), widths.end(), 0u);
    widths.push_back(1001);
    for (const std::uint32_t pixelBytes : {1u, 2u, 3u, 4u, 6u, 8u})
        for (const std::uint32_t pixels : widths) {
            const std::uint32_t count = pixels * pixelBytes;
            const auto filtered = noiseBytes(count, 7 + count);
            const auto above = noiseBytes(count, 11 + count);
            for (std::uint8_t type = 0; type < 5; ++type)
                for (const bool inPlace : {false, true}) {
                    const auto expected = unfiltered(type, filtered, above, pixelBytes, true, inPlace);
                    ASSERT_EQ(unfiltered(type, filtered, above, pixelBytes, false, inPlace), expected)
                        << int(type) << " " << pixelBytes << " " << pixels << " " << inPlace;
                }
        }
}

// Two averaged rows side by side give the bytes of the plain path one row
// after the other, on rows of every width up to a few dozen pixels.
TEST(PNGUnfilterTest, AveragedRowsSideBySideMatchThePlainPath)
{
    for (const std::uint32_t pixelBytes : {1u, 2u, 3u, 4u, 6u, 8u})
        for (std::uint32_t pixels = 0; pixels < 40; ++pixels) {
            const std::uint32_t count = pixels * pixelBytes;
            const auto first = noiseBytes(count, 3 + count);
            const auto second = noiseBytes(count, 5 + count);
            const auto above = noiseBytes(count, 9 + count);
            std::vector<std::uint8_t> lines[2][2];
            for (const bool plain : {false, true}) {
                auto& [top, bottom] = lines[plain];
                top.resize(count);
                bottom.resize(count);
                unfilterAverageRows(first.data(), second.data(), above.data(), top.data(), bottom.data(), count,
                                    pixelBytes, plain);
            }
            std::vector<std::uint8_t> top(count), bottom(count);
            unfilterRow(3, first.data(), above.data(), top.data(), count, pixelBytes, true);
            unfilterRow(3, second.data(), top.data(), bottom.data(), count, pixelBytes, true);
            for (const auto& pair : lines) {
                ASSERT_EQ(pair[0], top) << pixelBytes << " " << pixels;
                ASSERT_EQ(pair[1], bottom) << pixelBytes << " " << pixels;
            }
        }
}

// Average rounds the mean of the left and upper bytes down, with a
// missing left pixel as zero, and wraps the sum.
TEST(PNGUnfilterTest, AverageRoundsDownAndWraps)
{
    const std::vector<std::uint8_t> filtered = {5, 250, 0, 1, 0, 200};
    const std::vector<std::uint8_t> above = {3, 255, 4, 255, 7, 200};
    for (const bool plain : {false, true}) {
        std::vector<std::uint8_t> line(6);
        unfilterRow(3, filtered.data(), above.data(), line.data(), 6, 2, plain);
        // (0 + 3) / 2 + 5; (0 + 255) / 2 + 250 wraps; (6 + 4) / 2; (121 + 255) / 2 + 1;
        // (5 + 7) / 2; (189 + 200) / 2 + 200 wraps.
        EXPECT_EQ(line, (std::vector<std::uint8_t>{6, 121, 5, 189, 6, 138})) << plain;
    }
}
