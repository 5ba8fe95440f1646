#include "framework/png/Unfilter.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#define PIXEL_VECTORS 1
#endif

namespace ZARV::Png {

namespace {

// Paeth's predictor by its three distances, written so that the choice is
// a selection rather than a branch.
inline int paeth(int left, int above, int upperLeft)
{
    const int toLeft = std::abs(above - upperLeft);
    const int toAbove = std::abs(left - upperLeft);
    const int toUpperLeft = std::abs(left + above - 2 * upperLeft);
    const int nearer = toAbove <= toUpperLeft ? above : upperLeft;
    return toLeft <= toAbove && toLeft <= toUpperLeft ? left : nearer;
}

void moveBytes(std::uint8_t* target, const std::uint8_t* source, std::uint32_t count)
{
    if (count > 0) {
        std::memmove(target, source, count);
    }
}

// Up adds whole blocks, each read before it is written: `line` may start
// just before `source`.
void unfilterUp(const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line, std::uint32_t count)
{
    constexpr std::uint32_t BLOCK = 32;
    std::uint32_t i = 0;
    for (; i + BLOCK <= count; i += BLOCK) {
        std::uint8_t sum[BLOCK];
        for (std::uint32_t k = 0; k < BLOCK; ++k) {
            sum[k] = std::uint8_t(source[i + k] + above[i + k]);
        }
        std::memcpy(line + i, sum, BLOCK);
    }
    for (; i < count; ++i) {
        line[i] = std::uint8_t(source[i] + above[i]);
    }
}

// Filters that predict from the pixel to the left, of as many bytes as
// channels C: unrolled over the channels, so that the left and upper-left
// pixels stay in registers and each byte waits only on the byte before it
// in its own channel. The first pixel's missing neighbours are zeros. A
// pixel is read whole before it is written.
template <class Predict, std::size_t... C>
void unfilterPixels(const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line, std::uint32_t count,
                    Predict predict, std::index_sequence<C...>)
{
    constexpr std::uint32_t B = sizeof...(C);
    int left[B] = {};
    int upperLeft[B] = {};
    for (std::uint32_t i = 0; i + B <= count; i += B) {
        const int filtered[B] = {source[i + C]...};
        const int up[B] = {above[i + C]...};
        ((left[C] = std::uint8_t(filtered[C] + predict(left[C], up[C], upperLeft[C])), upperLeft[C] = up[C]), ...);
        ((line[i + C] = std::uint8_t(left[C])), ...);
    }
}

template <class Predict>
void unfilterPixels(std::uint32_t pixelBytes, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                    std::uint32_t count, Predict predict)
{
    switch (pixelBytes) {
    case 1: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<1>());
    case 2: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<2>());
    case 3: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<3>());
    case 4: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<4>());
    case 6: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<6>());
    case 8: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<8>());
    default: throw SupportException("PNG pixels of " + std::to_string(pixelBytes) + " bytes");
    }
}

#ifdef PIXEL_VECTORS
// A little-endian word of B bytes, read or written in pieces of whole
// machine words: no byte beyond it is touched, and nothing passes through
// memory on its way into a register.
template <std::uint32_t B>
inline std::uint64_t loadWord(const std::uint8_t* bytes)
{
    if constexpr (B == 3 || B == 6) {
        constexpr std::uint32_t LOW = B * 2 / 3;
        return loadWord<LOW>(bytes) | loadWord<B - LOW>(bytes + LOW) << (8 * LOW);
    } else {
        using Word = std::conditional_t<
            B == 1, std::uint8_t,
            std::conditional_t<B == 2, std::uint16_t, std::conditional_t<B == 4, std::uint32_t, std::uint64_t>>>;
        Word word;
        std::memcpy(&word, bytes, B);
        return word;
    }
}

template <std::uint32_t B>
inline void storeWord(std::uint8_t* bytes, std::uint64_t value)
{
    if constexpr (B == 3 || B == 6) {
        constexpr std::uint32_t LOW = B * 2 / 3;
        storeWord<LOW>(bytes, value);
        storeWord<B - LOW>(bytes + LOW, value >> (8 * LOW));
    } else {
        using Word = std::conditional_t<
            B == 1, std::uint8_t,
            std::conditional_t<B == 2, std::uint16_t, std::conditional_t<B == 4, std::uint32_t, std::uint64_t>>>;
        const auto word = Word(value);
        std::memcpy(bytes, &word, B);
    }
}

template <std::uint32_t B>
inline __m128i loadPixel(const std::uint8_t* bytes)
{
    return _mm_cvtsi64_si128(static_cast<long long>(loadWord<B>(bytes)));
}

template <std::uint32_t B>
inline void storePixel(std::uint8_t* bytes, __m128i pixel)
{
    storeWord<B>(bytes, static_cast<std::uint64_t>(_mm_cvtsi128_si64(pixel)));
}

// Average holds the complement of the pixel to the left: the complement
// of the mean rounded down is the mean of the complements rounded up, one
// instruction, so that each pixel waits on two steps, not four. R rows go
// side by side, each a pixel behind the row above, whose complement it
// takes as the upper pixel: their waits overlap. While a whole word lies
// in the row, pixels of three or six bytes are read as words of four or
// eight, and those of three written as four: the byte beyond is written
// before the next pixel writes it properly, and it has been read when
// `line` starts before `source`. The last pixel is exact.
template <std::uint32_t B, std::uint32_t R>
void unfilterAverage(const std::uint8_t* const (&sources)[R], const std::uint8_t* above,
                     std::uint8_t* const (&lines)[R], std::uint32_t count)
{
    constexpr std::uint32_t WORD = B == 3 ? 4 : B == 6 ? 8 : B;
    const __m128i ones = _mm_set1_epi8(-1);
    __m128i left[R];
    std::fill(std::begin(left), std::end(left), ones);
    std::uint32_t i = 0;
    const auto step = [&](auto loaded, auto stored) {
        constexpr std::uint32_t LOADED = decltype(loaded)::value;
        __m128i up = _mm_xor_si128(loadPixel<LOADED>(above + i), ones);
        for (std::uint32_t r = 0; r < R; ++r) {
            const __m128i filtered = loadPixel<LOADED>(sources[r] + i);
            left[r] = _mm_sub_epi8(_mm_avg_epu8(left[r], up), filtered);
            storePixel<decltype(stored)::value>(lines[r] + i, _mm_xor_si128(left[r], ones));
            up = left[r];
        }
        i += B;
    };
    using Exact = std::integral_constant<std::uint32_t, B>;
    using Word = std::integral_constant<std::uint32_t, WORD>;
    using Written = std::integral_constant<std::uint32_t, B == 3 ? 4 : B>;
    while (i + WORD <= count) {
        step(Word(), Written());
    }
    if (i + B <= count) {
        step(Exact(), Exact());
    }
}

// False where only the plain path unfilters: other sizes.
template <std::uint32_t R>
bool averageVectors(const std::uint8_t* const (&sources)[R], const std::uint8_t* above, std::uint8_t* const (&lines)[R],
                    std::uint32_t count, std::uint32_t pixelBytes)
{
    switch (pixelBytes) {
    case 1: unfilterAverage<1>(sources, above, lines, count); return true;
    case 2: unfilterAverage<2>(sources, above, lines, count); return true;
    case 3: unfilterAverage<3>(sources, above, lines, count); return true;
    case 4: unfilterAverage<4>(sources, above, lines, count); return true;
    case 6: unfilterAverage<6>(sources, above, lines, count); return true;
    case 8: unfilterAverage<8>(sources, above, lines, count); return true;
    default: return false;
    }
}
#endif

} // namespace

void unfilterRow(std::uint8_t type, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                 std::uint32_t count, std::uint32_t pixelBytes, bool plain)
{
#ifdef PIXEL_VECTORS
    if (!plain && type == AVERAGE && averageVectors({source}, above, {line}, count, pixelBytes)) {
        return;
    }
#endif
    switch (type) {
    case 0: moveBytes(line, source, count); break;
    case 1: unfilterPixels(pixelBytes, source, above, line, count, [](int left, int, int) { return left; }); break;
    case 2: unfilterUp(source, above, line, count); break;
    case AVERAGE:
        unfilterPixels(pixelBytes, source, above, line, count, [](int left, int up, int) { return (left + up) / 2; });
        break;
    case 4:
        unfilterPixels(pixelBytes, source, above, line, count,
                       [](int left, int up, int upperLeft) { return paeth(left, up, upperLeft); });
        break;
    default: throw BoundException<unsigned char>(type, 5);
    }
}

void unfilterAverageRows(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* above,
                         std::uint8_t* firstLine, std::uint8_t* secondLine, std::uint32_t count,
                         std::uint32_t pixelBytes, bool plain)
{
#ifdef PIXEL_VECTORS
    if (!plain && averageVectors({first, second}, above, {firstLine, secondLine}, count, pixelBytes)) {
        return;
    }
#endif
    unfilterRow(AVERAGE, first, above, firstLine, count, pixelBytes, plain);
    unfilterRow(AVERAGE, second, firstLine, secondLine, count, pixelBytes, plain);
}

} // namespace ZARV::Png
