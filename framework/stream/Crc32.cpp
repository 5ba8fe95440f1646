#include "framework/stream/Crc32.h"

namespace ZARV {

namespace {

constexpr unsigned SLICES = 16;

// Slicing by sixteen: table[k][n] is the CRC of byte n followed by k zero
// bytes, so that sixteen bytes fold in with sixteen independent look-ups.
// Made once at compile time and shared by every calculator.
struct Tables {
    std::uint32_t table[SLICES][256];

    constexpr Tables() : table()
    {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[0][n] = c;
        }
        for (unsigned k = 1; k < SLICES; ++k)
            for (std::uint32_t n = 0; n < 256; ++n)
                table[k][n] = (table[k - 1][n] >> 8) ^ table[0][table[k - 1][n] & 0xFF];
    }
};

constexpr Tables TABLES;

// Little endian whatever the machine's byte order.
std::uint32_t word(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The four bytes of w looked up in the tables of slices first to first + 3,
// the word's first byte being the farthest from the block's end.
std::uint32_t fold(std::uint32_t w, unsigned first)
{
    const auto& t = TABLES.table;
    return t[first + 3][w & 0xFF] ^ t[first + 2][(w >> 8) & 0xFF] ^ t[first + 1][(w >> 16) & 0xFF] ^ t[first][w >> 24];
}

} // namespace

void Crc32::update(const void* bytes, std::uint64_t count)
{
    const auto* byte = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t crc = current;
    for (; count >= SLICES; count -= SLICES, byte += SLICES)
        crc = fold(crc ^ word(byte), 12) ^ fold(word(byte + 4), 8) ^ fold(word(byte + 8), 4) ^ fold(word(byte + 12), 0);
    for (; count > 0; --count, ++byte)
        crc = TABLES.table[0][(crc ^ *byte) & 0xFF] ^ (crc >> 8);
    current = crc;
}

} // namespace ZARV
