#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Quilto {

// The symbol given to each pixel colour (red, green and blue bytes), so that
// a photo's millions of distinct colours cost one lookup each. The first
// colours live in a small hash table, which a pegboard's few hundred cells
// never outgrow; past that, one slot per colour, never cleared: a slot is
// read only once its colour is marked known, so only the memory pages of
// colours in use are ever touched.
class SymbolCache {
public:
    static std::uint32_t key(const unsigned char* rgb)
    {
        return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    }

    // Whether the colour has a symbol, which then is in symbol.
    bool find(std::uint32_t key, std::uint8_t& symbol) const
    {
        if (!known.empty()) {
            if (((known[key / 64] >> (key % 64)) & 1u) == 0)
                return false;
            symbol = symbols[key];
            return true;
        }
        if (hashed.empty())
            return false;
        const std::uint32_t entry = hashed[slot(key)];
        if (entry == EMPTY)
            return false;
        symbol = std::uint8_t(entry);
        return true;
    }

    void set(std::uint32_t key, std::uint8_t symbol);

private:
    static constexpr std::uint32_t colours = 1u << 24;
    // Hash slots hold key << 8 | symbol; keys have 24 bits, so this is none.
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    static constexpr std::uint32_t LARGEST_TABLE = 1u << 16;

    // The slot of the key, or the empty one where it would go.
    std::uint32_t slot(std::uint32_t key) const;
    void grow();

    std::vector<std::uint32_t> hashed;
    std::uint32_t entries = 0;
    // Both made once the table is full, so that a job with few colours pays nothing.
    std::unique_ptr<std::uint8_t[]> symbols;
    std::vector<std::uint64_t> known;
};

} // namespace Quilto
