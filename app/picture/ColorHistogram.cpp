/*
 * Counts cells by colour, then boils the counts down to a weighted list of limited length.
 * Counting starts in the hash map sparse and moves for good to the flat table dense once the
 * colours grow many, so a non-null dense tells both methods where the counts are. Reading them
 * gathers one sorted list, finds how coarse the colours must become and averages each group.
 */
#include "app/picture/ColorHistogram.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Quilto {

void ColorHistogram::add(const unsigned char* rgb)
{
    const std::uint32_t key = std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    if (dense) {
        ++dense[key];
        return;
    }
    ++sparse[key];
    // The move comes with distinct colour 65,537. The empty parentheses zero the whole table,
    // which later increments of colours not met before rely on.
    if (sparse.size() > sparseColours) {
        dense.reset(new std::uint32_t[colours]());
        for (const auto& [colour, count] : sparse)
            dense[colour] = count;
        sparse.clear();
    }
}

std::vector<ColorHistogram::Entry> ColorHistogram::entries(std::size_t most) const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> counts(sparse.begin(), sparse.end());
    if (dense)
        for (std::uint32_t key = 0; key < colours; ++key)
            if (dense[key])
                counts.emplace_back(key, dense[key]);
    std::sort(counts.begin(), counts.end());

    // The fewest low bits to drop from each byte that leave at most most bins.
    unsigned drop = 0;
    for (std::vector<bool> seen; drop < 8; ++drop) {
        seen.assign(std::size_t(1) << (3 * (8 - drop)), false);
        std::size_t bins = 0;
        for (const auto& [key, count] : counts) {
            const unsigned bits = 8 - drop;
            // With drop at 4, key 0x12A0FF keeps the high halves 1, A and F and lands in bin
            // 0x1AF, one of the 4096 that seen then holds.
            const std::uint32_t bin =
                (key >> 16) >> drop << (2 * bits) | (key >> 8 & 0xFFu) >> drop << bits | (key & 0xFFu) >> drop;
            if (!seen[bin]) {
                seen[bin] = true;
                ++bins;
            }
        }
        // When even one bit per byte leaves too many bins, drop ends at 8, the mask below becomes
        // 0 and all colours merge into one mean.
        if (bins <= std::max<std::size_t>(most, 1))
            break;
    }

    // Per bin: the sums of the three bytes, each times its count, and the count.
    const std::uint32_t mask = (0xFFu >> drop << drop) * 0x010101u;
    std::unordered_map<std::uint32_t, std::array<std::uint64_t, 4>> bins;
    for (const auto& [key, count] : counts) {
        std::array<std::uint64_t, 4>& bin = bins[key & mask];
        for (unsigned c = 0; c < 3; ++c)
            bin[c] += std::uint64_t(key >> (16 - 8 * c) & 0xFFu) * count;
        bin[3] += count;
    }
    std::vector<std::pair<std::uint32_t, std::array<std::uint64_t, 4>>> sorted(bins.begin(), bins.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Entry> entries;
    entries.reserve(sorted.size());
    for (const auto& [key, bin] : sorted) {
        const double n = double(bin[3]);
        entries.push_back({ZARV::Color(float(double(bin[0]) / n / 255.0), float(double(bin[1]) / n / 255.0),
                                       float(double(bin[2]) / n / 255.0)),
                           n});
    }
    return entries;
}

} // namespace Quilto
