#pragma once

#include <cstdint>

namespace ZARV {

// CRC-32 of ISO-HDLC (reflected polynomial 0xEDB88320), as zlib and PNG use it.
// The caller resets to 0xFFFFFFFF, updates, and complements value().
class Crc32 {
public:
    Crc32();
    void reset(std::uint32_t value) { current = value; }
    void update(const void* bytes, std::uint64_t count);
    std::uint32_t value() const { return current; }

private:
    // Slicing by eight: table[k][n] is the CRC of byte n followed by k zero
    // bytes, so that eight bytes fold in with eight independent look-ups.
    std::uint32_t table[8][256];
    std::uint32_t current = 0xFFFFFFFF;
};

} // namespace ZARV
