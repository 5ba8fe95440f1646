#include "app/SymbolCache.h"

namespace Quilto {

// Left uninitialised on purpose: the allocator maps untouched pages lazily.
SymbolCache::SymbolCache() : symbols(new std::uint8_t[colours]), known(colours / 64) {}

} // namespace Quilto
