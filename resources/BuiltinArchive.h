#pragma once

#include <cstdint>

namespace Quilto {

// The archive image packed from resources/palettes and resources/brands at build time.
extern const std::uint8_t builtinArchiveImage[];
extern const std::uint32_t builtinArchiveSize;

} // namespace Quilto
