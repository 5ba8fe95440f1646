#include "framework/png/Unfilter.h"

#include "framework/core/Exception.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

} // namespace

void unfilterRow(std::uint8_t type, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                 std::uint32_t count, std::uint32_t pixelBytes)
{
    switch (type) {
    case 0: moveBytes(line, source, count); break;
    case 1: unfilterPixels(pixelBytes, source, above, line, count, [](int left, int, int) { return left; }); break;
    case 2: unfilterUp(source, above, line, count); break;
    case 3:
        unfilterPixels(pixelBytes, source, above, line, count, [](int left, int up, int) { return (left + up) / 2; });
        break;
    case 4:
        unfilterPixels(pixelBytes, source, above, line, count,
                       [](int left, int up, int upperLeft) { return paeth(left, up, upperLeft); });
        break;
    default: throw BoundException<unsigned char>(type, 5);
    }
}

} // namespace ZARV::Png
