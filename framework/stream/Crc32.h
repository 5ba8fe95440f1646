#pragma once

#include <cstdint>

namespace ZARV {

// CRC-32 of ISO-HDLC (reflected polynomial 0xEDB88320), as zlib and PNG use it.
// The caller resets to 0xFFFFFFFF, updates, and complements value().
class Crc32 {
public:
    void reset(std::uint32_t value) { current = value; }
    void update(const void* bytes, std::uint64_t count);
    std::uint32_t value() const { return current; }
    // The table-driven reference path alone, without the carry-less
    // multiply that the processor may have.
    void usePlainPath(bool on) { plain = on; }

private:
    std::uint32_t current = 0xFFFFFFFF;
    bool plain = false;
};

} // namespace ZARV
