#include "framework/webp/Vp8Transform.h"

#include <cstring>

namespace ZARV::Webp {

namespace {

// sqrt(2) * cos(pi / 8) - 1 and sqrt(2) * sin(pi / 8) in 16-bit fixed point.
constexpr std::int32_t COS_MINUS_ONE = 20091, SIN = 35468;

// Four values at a time in the compiler's vector types; the passes are
// forced inline, as vectors passed through memory cost more than they do.
typedef std::int32_t Words __attribute__((vector_size(16)));
typedef std::uint32_t Unsigned __attribute__((vector_size(16)));
typedef std::int16_t Shorts4 __attribute__((vector_size(8)));
typedef std::uint8_t Bytes4 __attribute__((vector_size(4)));

// The products wrap rather than overflow on the coefficients of damaged data.
Words times(Words v, std::uint32_t factor) { return Words(Unsigned(v) * factor) >> 16; }
Words timesCos(Words v) { return v + times(v, COS_MINUS_ONE); }
Words timesSin(Words v) { return times(v, SIN); }

// One pass of the inverse DCT on four columns at once: in[k] holds the k-th
// coefficient of each, `bias` is added to the DC terms.
[[gnu::always_inline]] inline void butterfly(const Words in[4], Words bias, Words out[4])
{
    const Words a = in[0] + in[2] + bias, b = in[0] - in[2] + bias;
    const Words c = timesSin(in[1]) - timesCos(in[3]);
    const Words d = timesCos(in[1]) + timesSin(in[3]);
    out[0] = a + d;
    out[1] = b + c;
    out[2] = b - c;
    out[3] = a - d;
}

[[gnu::always_inline]] inline void transpose(const Words in[4], Words out[4])
{
    const Words low01 = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
    const Words high01 = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
    const Words low23 = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
    const Words high23 = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
    out[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    out[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    out[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

std::uint8_t clampPixel(std::int32_t v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

void inverseWalshHadamard(const std::int16_t in[16], std::int16_t* out)
{
    std::int32_t columns[16];
    for (int i = 0; i < 4; ++i) {
        const std::int32_t a = in[i] + in[12 + i], b = in[4 + i] + in[8 + i];
        const std::int32_t c = in[4 + i] - in[8 + i], d = in[i] - in[12 + i];
        columns[i] = a + b;
        columns[4 + i] = c + d;
        columns[8 + i] = a - b;
        columns[12 + i] = d - c;
    }
    for (int i = 0; i < 4; ++i) {
        const std::int32_t* row = columns + 4 * i;
        const std::int32_t a = row[0] + row[3], b = row[1] + row[2];
        const std::int32_t c = row[1] - row[2], d = row[0] - row[3];
        out[16 * (4 * i + 0)] = std::int16_t((a + b + 3) >> 3);
        out[16 * (4 * i + 1)] = std::int16_t((c + d + 3) >> 3);
        out[16 * (4 * i + 2)] = std::int16_t((a - b + 3) >> 3);
        out[16 * (4 * i + 3)] = std::int16_t((d - c + 3) >> 3);
    }
}

// With AVX2 the lanes' products and shuffles take an instruction each; the
// results are the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void addInverseDct(const std::int16_t in[16], std::uint8_t* pixels, std::ptrdiff_t stride)
{
    // Columns first, then rows, each pass the same butterfly on four lanes.
    Words rows[4];
    for (int i = 0; i < 4; ++i) {
        Shorts4 four;
        std::memcpy(&four, in + 4 * i, sizeof(four));
        rows[i] = __builtin_convertvector(four, Words);
    }
    Words pass[4];
    butterfly(rows, Words{}, pass);
    transpose(pass, rows);
    butterfly(rows, Words{} + 4, pass);
    transpose(pass, rows);
    for (int i = 0; i < 4; ++i, pixels += stride) {
        Bytes4 bytes;
        std::memcpy(&bytes, pixels, 4);
        Words v = __builtin_convertvector(bytes, Words) + (rows[i] >> 3);
        v = v < 0 ? Words{} : v;
        v = v > 255 ? Words{} + 255 : v;
        bytes = __builtin_convertvector(v, Bytes4);
        std::memcpy(pixels, &bytes, 4);
    }
}

void addInverseDc(std::int32_t dc, std::uint8_t* pixels, std::ptrdiff_t stride)
{
    const std::int32_t v = (dc + 4) >> 3;
    for (int y = 0; y < 4; ++y, pixels += stride)
        for (int x = 0; x < 4; ++x)
            pixels[x] = clampPixel(pixels[x] + v);
}

} // namespace ZARV::Webp
