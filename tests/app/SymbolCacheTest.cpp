// The flat colour-to-symbol table against an ordered map of the same entries.
#include "app/picture/SymbolCache.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(SymbolCacheTest, AnswersLikeAMap)
{
    Quilto::SymbolCache cache;
    std::uint8_t unused = 0;
    EXPECT_FALSE(cache.find(0, unused));
    std::map<std::uint32_t, std::uint8_t> map;
    // The corners of the colour cube, every symbol byte, and keys that share a word of known bits.
    const std::uint32_t keys[] = {0, 0xFFFFFF, 63, 64, 65, 0x00FF00, 0x7F7F7F, 0xFFFFFE, 1234567};
    std::uint8_t symbol = 0;
    for (const std::uint32_t key : keys) {
        cache.set(key, symbol);
        map[key] = symbol;
        symbol = std::uint8_t(symbol + 127);
    }
    cache.set(64, 255);
    map[64] = 255;
    // Every set key, its neighbours, and random keys.
    std::vector<std::uint32_t> probes;
    for (const std::uint32_t key : keys)
        probes.insert(probes.end(), {key, key ^ 1u, key ^ 64u, key ^ 0x800000u});
    std::uint32_t seed = 3;
    for (int i = 0; i < 10000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        probes.push_back(seed >> 8);
    }
    for (const std::uint32_t key : probes) {
        std::uint8_t found = 0;
        const auto entry = map.find(key);
        ASSERT_EQ(cache.find(key, found), entry != map.end()) << key;
        if (entry != map.end()) {
            EXPECT_EQ(found, entry->second) << key;
        }
    }
    const unsigned char rgb[3] = {0x12, 0x34, 0x56};
    EXPECT_EQ(Quilto::SymbolCache::key(rgb), 0x123456u);
}

TEST(SymbolCacheTest, KeepsEveryColourWhenItOutgrowsItsHashTable)
{
    Quilto::SymbolCache cache;
    std::map<std::uint32_t, std::uint8_t> map;
    std::uint32_t seed = 7;
    // Checked while small, at the switch to one slot per colour, and after.
    for (const std::size_t size : {100u, 40000u, 100000u}) {
        while (map.size() < size) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t key = seed >> 8;
            cache.set(key, std::uint8_t(seed));
            map[key] = std::uint8_t(seed);
        }
        for (const auto& [key, symbol] : map) {
            std::uint8_t found = 0;
            ASSERT_TRUE(cache.find(key, found)) << key << " of " << size;
            EXPECT_EQ(found, symbol) << key;
        }
        for (std::uint32_t probe = 0; probe < 5000; ++probe) {
            const std::uint32_t key = (probe * 2654435761u) >> 8;
            std::uint8_t found = 0;
            EXPECT_EQ(cache.find(key, found), map.count(key) == 1) << key;
        }
    }
}
