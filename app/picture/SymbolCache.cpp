#include "app/picture/SymbolCache.h"

namespace Quilto {

std::uint32_t SymbolCache::slot(std::uint32_t key) const
{
    const std::uint32_t mask = std::uint32_t(hashed.size()) - 1;
    // Fibonacci hashing spreads neighbouring colours over the table.
    std::uint32_t at = (key * 2654435769u) >> 8 & mask;
    while (hashed[at] != EMPTY && hashed[at] >> 8 != key)
        at = (at + 1) & mask;
    return at;
}

void SymbolCache::grow()
{
    const std::vector<std::uint32_t> old = std::move(hashed);
    if (old.size() < LARGEST_TABLE) {
        hashed.assign(old.empty() ? 1024 : old.size() * 2, EMPTY);
        for (const std::uint32_t entry : old)
            if (entry != EMPTY)
                hashed[slot(entry >> 8)] = entry;
        return;
    }
    // Left uninitialised on purpose: the allocator maps untouched pages lazily.
    symbols.reset(new std::uint8_t[colours]);
    known.assign(colours / 64, 0);
    for (const std::uint32_t entry : old)
        if (entry != EMPTY) {
            known[(entry >> 8) / 64] |= std::uint64_t(1) << ((entry >> 8) % 64);
            symbols[entry >> 8] = std::uint8_t(entry);
        }
}

void SymbolCache::set(std::uint32_t key, std::uint8_t symbol)
{
    // At most half full, so that probes stay short.
    if (known.empty() && 2 * (entries + 1) > hashed.size())
        grow();
    if (!known.empty()) {
        known[key / 64] |= std::uint64_t(1) << (key % 64);
        symbols[key] = symbol;
        return;
    }
    std::uint32_t& entry = hashed[slot(key)];
    if (entry == EMPTY)
        ++entries;
    entry = key << 8 | symbol;
}

} // namespace Quilto
