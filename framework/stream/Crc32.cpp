#include "framework/stream/Crc32.h"

namespace ZARV {

namespace {

// Little endian whatever the machine's byte order.
std::uint32_t word(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

Crc32::Crc32()
{
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[0][n] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
}

void Crc32::update(const void* bytes, std::uint64_t count)
{
    const auto* byte = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t crc = current;
    for (; count >= 8; count -= 8, byte += 8) {
        const std::uint32_t low = crc ^ word(byte);
        const std::uint32_t high = word(byte + 4);
        crc = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^ table[4][low >> 24] ^
              table[3][high & 0xFF] ^ table[2][(high >> 8) & 0xFF] ^ table[1][(high >> 16) & 0xFF] ^ table[0][high >> 24];
    }
    for (; count > 0; --count, ++byte)
        crc = table[0][(crc ^ *byte) & 0xFF] ^ (crc >> 8);
    current = crc;
}

} // namespace ZARV
