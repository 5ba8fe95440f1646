#include "framework/stream/Crc32.h"

namespace ZARV {

Crc32::Crc32()
{
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

void Crc32::update(const void* bytes, std::uint64_t count)
{
    const auto* byte = static_cast<const std::uint8_t*>(bytes);
    for (std::uint64_t i = 0; i < count; ++i)
        current = table[(current ^ byte[i]) & 0xFF] ^ (current >> 8);
}

} // namespace ZARV
