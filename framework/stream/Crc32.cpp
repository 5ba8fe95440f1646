#include "framework/stream/Crc32.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CARRYLESS_FOLDING 1
#endif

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

std::uint32_t tableUpdate(std::uint32_t crc, const std::uint8_t* byte, std::uint64_t count)
{
    for (; count >= SLICES; count -= SLICES, byte += SLICES)
        crc = fold(crc ^ word(byte), 12) ^ fold(word(byte + 4), 8) ^ fold(word(byte + 8), 4) ^ fold(word(byte + 12), 0);
    for (; count > 0; --count, ++byte)
        crc = TABLES.table[0][(crc ^ *byte) & 0xFF] ^ (crc >> 8);
    return crc;
}

#ifdef CARRYLESS_FOLDING
#define CARRYLESS __attribute__((target("pclmul,sse4.1")))

// Multiplies each half of `x` by x to the power of the distance it moves
// forward, modulo the polynomial, and adds the block it lands on: the
// constants are those powers, bit-reflected, for the low and high halves.
CARRYLESS inline __m128i foldLane(__m128i x, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

CARRYLESS inline __m128i load(const std::uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Folds four 16-byte lanes over 64-byte steps, then into one lane, which
// holds a remainder congruent to all the bytes folded: the table-driven
// path takes it on from a register of zero, so no reduction is needed.
// `count` is at least 64.
CARRYLESS std::uint32_t foldedUpdate(std::uint32_t crc, const std::uint8_t* byte, std::uint64_t count)
{
    const __m128i byFour = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i byOne = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i lane[4] = {_mm_xor_si128(load(byte), _mm_cvtsi32_si128(int(crc))), load(byte + 16), load(byte + 32),
                       load(byte + 48)};
    byte += 64;
    count -= 64;
    for (; count >= 64; count -= 64, byte += 64)
        for (int k = 0; k < 4; ++k)
            lane[k] = foldLane(lane[k], byFour, load(byte + 16 * k));
    __m128i x = foldLane(foldLane(foldLane(lane[0], byOne, lane[1]), byOne, lane[2]), byOne, lane[3]);
    for (; count >= 16; count -= 16, byte += 16)
        x = foldLane(x, byOne, load(byte));
    std::uint8_t remainder[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(remainder), x);
    return tableUpdate(tableUpdate(0, remainder, 16), byte, count);
}

bool hasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

void Crc32::update(const void* bytes, std::uint64_t count)
{
    const auto* byte = static_cast<const std::uint8_t*>(bytes);
#ifdef CARRYLESS_FOLDING
    if (!plain && count >= 64 && hasCarrylessMultiply()) {
        current = foldedUpdate(current, byte, count);
        return;
    }
#endif
    current = tableUpdate(current, byte, count);
}

} // namespace ZARV
