#include "framework/webp/Vp8Upsampler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZARV::Webp {

namespace {

// The matrix's entries times 2^14, taken 8 bits down; the offsets hold the
// terms of 16 and 128 and a half for rounding, in units of 2^-6.
constexpr std::int32_t LUMA = 19077, RED_V = 26149, GREEN_U = 6419, GREEN_V = 13320, BLUE_U = 33050;
constexpr std::int32_t RED_OFFSET = -14234, GREEN_OFFSET = 8708, BLUE_OFFSET = -17685;

// Output pixels converted at a time, in the compiler's vector types:
// eight chroma samples in 16-bit lanes make sixteen pixels, converted four
// at a time in 32-bit lanes; the upsampling step is forced inline, as
// vectors passed through memory cost more than it does.
constexpr std::uint32_t CHUNK = 16;
typedef std::int16_t Shorts __attribute__((vector_size(16)));
typedef std::int32_t Words __attribute__((vector_size(16)));
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::uint8_t Bytes4 __attribute__((vector_size(4)));

Shorts load8(const std::uint8_t* p)
{
    Bytes8 bytes;
    std::memcpy(&bytes, p, 8);
    return __builtin_convertvector(bytes, Shorts);
}

// The interpolated chroma of output pixels: `near` is the sample nearest
// to each, `side` and `other` the two next to that one across and down,
// `far` the diagonal one. The two halving steps round as the reference
// decoder does.
Shorts interpolate(Shorts near, Shorts side, Shorts other, Shorts far)
{
    return (((near + side * 3 + other * 3 + far + 8) >> 3) + near) >> 1;
}

// Chroma of CHUNK output pixels, as two halves in pixel order, from eight
// samples of two padded rows; `near` and `far` point at the sample left of
// the first.
[[gnu::always_inline]] inline void upsampleChunk(const std::uint8_t* near, const std::uint8_t* far, Shorts out[2])
{
    const Shorts centre = load8(near + 1), farCentre = load8(far + 1);
    // Even pixels lie nearer the sample to their left, odd ones to their right.
    const Shorts even = interpolate(centre, load8(near), farCentre, load8(far));
    const Shorts odd = interpolate(centre, load8(near + 2), farCentre, load8(far + 2));
    out[0] = __builtin_shufflevector(even, odd, 0, 8, 1, 9, 2, 10, 3, 11);
    out[1] = __builtin_shufflevector(even, odd, 4, 12, 5, 13, 6, 14, 7, 15);
}

// Four lanes of 16-bit chroma from `quarter` 0 to 3 of the chunk.
Words chromaWords(const Shorts halves[2], std::uint32_t quarter)
{
    const Shorts h = halves[quarter / 2];
    typedef std::int16_t Shorts4 __attribute__((vector_size(8)));
    const Shorts4 four =
        quarter % 2 ? __builtin_shufflevector(h, h, 4, 5, 6, 7) : __builtin_shufflevector(h, h, 0, 1, 2, 3);
    return __builtin_convertvector(four, Words);
}

Words scaled(Words v, std::int32_t factor) { return (v * factor) >> 8; }

// To 8 bits from units of 2^-6, clamped.
Words toByte(Words v)
{
    const Words low = Words{}, high = Words{} + ((256 << 6) - 1);
    v = v < low ? low : v;
    v = v > high ? high : v;
    return v >> 6;
}

// A chroma row with its first and last samples repeated on either side,
// and room for a last partial chunk.
void pad(const std::uint8_t* row, std::uint32_t count, std::vector<std::uint8_t>& out)
{
    std::copy_n(row, count, out.begin() + 1);
    out[0] = row[0];
    std::fill(out.begin() + 1 + count, out.end(), row[count - 1]);
}

} // namespace

// With AVX2 the 32-bit products take one instruction each, not shifts and
// sums; the results are the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void convertToRgb(const Vp8Planes& planes, std::uint32_t begin, std::uint32_t end, std::uint8_t* rgb)
{
    const std::uint32_t width = planes.width;
    const std::uint32_t chromaWidth = (width + 1) / 2, lastChroma = (planes.height - 1) / 2;
    const std::size_t padded = chromaWidth + 2 + CHUNK / 2;
    std::vector<std::uint8_t> nearU(padded), farU(padded), nearV(padded), farV(padded);
    for (std::uint32_t row = begin; row < end; ++row) {
        // Rows after the first pair with the chroma row above or below.
        const std::uint32_t near = row / 2;
        const std::uint32_t far = (row & 1) ? std::min(near + 1, lastChroma) : (near > 0 ? near - 1 : 0);
        const std::ptrdiff_t nearAt = std::ptrdiff_t(near - planes.first / 2) * planes.chromaStride,
                             farAt = std::ptrdiff_t(far - planes.first / 2) * planes.chromaStride;
        pad(planes.u + nearAt, chromaWidth, nearU);
        pad(planes.u + farAt, chromaWidth, farU);
        pad(planes.v + nearAt, chromaWidth, nearV);
        pad(planes.v + farAt, chromaWidth, farV);
        const std::uint8_t* y = planes.y + std::ptrdiff_t(row - planes.first) * planes.lumaStride;
        std::uint8_t* out = rgb + std::size_t(row - begin) * width * 3;
        for (std::uint32_t x = 0; x < width; x += CHUNK) {
            Shorts u[2], v[2];
            upsampleChunk(&nearU[x / 2], &farU[x / 2], u);
            upsampleChunk(&nearV[x / 2], &farV[x / 2], v);
            std::int32_t r[CHUNK], g[CHUNK], b[CHUNK];
            for (std::uint32_t q = 0; q < 4; ++q) {
                Bytes4 bytes;
                std::memcpy(&bytes, y + x + 4 * q, 4);
                const Words luma = scaled(__builtin_convertvector(bytes, Words), LUMA);
                const Words cu = chromaWords(u, q), cv = chromaWords(v, q);
                const Words red = toByte(luma + scaled(cv, RED_V) + RED_OFFSET);
                const Words green = toByte(luma - scaled(cu, GREEN_U) - scaled(cv, GREEN_V) + GREEN_OFFSET);
                const Words blue = toByte(luma + scaled(cu, BLUE_U) + BLUE_OFFSET);
                std::memcpy(r + 4 * q, &red, sizeof(red));
                std::memcpy(g + 4 * q, &green, sizeof(green));
                std::memcpy(b + 4 * q, &blue, sizeof(blue));
            }
            const std::uint32_t count = std::min(CHUNK, width - x);
            for (std::uint32_t j = 0; j < count; ++j, out += 3) {
                out[0] = std::uint8_t(r[j]);
                out[1] = std::uint8_t(g[j]);
                out[2] = std::uint8_t(b[j]);
            }
        }
    }
}

} // namespace ZARV::Webp
