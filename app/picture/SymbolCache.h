#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Quilto {

// The symbol given to each pixel colour (red, green and blue bytes), one slot
// per colour, so that a photo's millions of distinct colours cost one lookup
// each. The slots are never cleared: a slot is read only once its colour is
// marked known, so only the memory pages of colours in use are ever touched.
class SymbolCache {
public:
    static std::uint32_t key(const unsigned char* rgb)
    {
        return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
    }

    // Whether the colour has a symbol, which then is in symbol.
    bool find(std::uint32_t key, std::uint8_t& symbol) const
    {
        if (known.empty() || ((known[key / 64] >> (key % 64)) & 1u) == 0)
            return false;
        symbol = symbols[key];
        return true;
    }

    void set(std::uint32_t key, std::uint8_t symbol);

private:
    static constexpr std::uint32_t colours = 1u << 24;

    // Both made on the first set, so that a command that never samples pays nothing.
    std::unique_ptr<std::uint8_t[]> symbols;
    std::vector<std::uint64_t> known;
};

} // namespace Quilto
