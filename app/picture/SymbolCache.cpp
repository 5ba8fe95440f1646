#include "app/picture/SymbolCache.h"

namespace Quilto {

void SymbolCache::set(std::uint32_t key, std::uint8_t symbol)
{
    if (known.empty()) {
        // Left uninitialised on purpose: the allocator maps untouched pages lazily.
        symbols.reset(new std::uint8_t[colours]);
        known.assign(colours / 64, 0);
    }
    known[key / 64] |= std::uint64_t(1) << (key % 64);
    symbols[key] = symbol;
}

} // namespace Quilto
