/*
 * Predicts VP8 intra blocks in place: the neighbouring pixels are read from the same buffer that
 * the result is written to, just above and left of `pixels`. Whole blocks go through predictBlock,
 * which works on that border directly. 4 × 4 blocks go through predictSubblock, which first copies
 * the border into small arrays, then computes the mode itself or passes the arrays to
 * predictSkewed. The border must already hold its final values when either is called, as neither
 * checks it.
 */
#include "framework/webp/Vp8IntraPredictor.h"

#include <cstring>

namespace ZARV::Webp {

namespace {

std::uint8_t clampPixel(std::int32_t v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Halves round up: 1 and 2 give 2.
std::uint8_t average2(std::int32_t a, std::int32_t b) { return std::uint8_t((a + b + 1) >> 1); }
// Weights 1 : 2 : 1, rounded to nearest: 10, 20, 40 give (10 + 40 + 40 + 2) >> 2 = 23. With inputs
// of 0 to 255 the result cannot exceed 255, so it needs no clamp.
std::uint8_t average3(std::int32_t a, std::int32_t b, std::int32_t c) { return std::uint8_t((a + 2 * b + c + 2) >> 2); }

void fill(std::uint8_t* pixels, std::ptrdiff_t stride, std::uint32_t size, std::uint8_t value)
{
    for (std::uint32_t y = 0; y < size; ++y)
        std::memset(pixels + y * stride, value, size);
}

void trueMotion(std::uint8_t* pixels, std::ptrdiff_t stride, std::uint32_t size)
{
    // Stays on the row above the block while `pixels` moves down.
    const std::uint8_t* above = pixels - stride;
    const std::int32_t corner = above[-1];
    for (std::uint32_t y = 0; y < size; ++y, pixels += stride) {
        // How far this row's left neighbour departs from the corner, applied to the whole row
        // above. With corner 100, left 130 and above 240 the sum is 270, hence the clamp.
        const std::int32_t d = pixels[-1] - corner;
        for (std::uint32_t x = 0; x < size; ++x)
            pixels[x] = clampPixel(above[x] + d);
    }
}

// Sets the pixels of a 4 × 4 block from its anti-diagonals (x + y) or
// diagonals (x - y + 3), each given by one of seven values.
void fillAntiDiagonals(std::uint8_t* pixels, std::ptrdiff_t stride, const std::uint8_t values[7])
{
    // x + y runs from 0 to 6, so (3, 0) and (0, 3) both take values[3].
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * stride + x] = values[x + y];
}

void fillDiagonals(std::uint8_t* pixels, std::ptrdiff_t stride, const std::uint8_t values[7])
{
    // Index 0 is the bottom-left pixel, 3 the main diagonal and 6 the top-right pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[y * stride + x] = values[x - y + 3];
}

// Each row of four pixels given as a 4-element array.
void fillRows(std::uint8_t* pixels, std::ptrdiff_t stride, const std::uint8_t rows[4][4])
{
    for (int y = 0; y < 4; ++y)
        std::memcpy(pixels + y * stride, rows[y], 4);
}

// The four modes whose rows each take their own mix of the edge: vertical
// and horizontal, right and left of the diagonal.
void predictSkewed(SubblockMode mode, const std::int32_t A[8], const std::int32_t L[4], const std::int32_t E[9],
                   std::uint8_t* pixels, std::ptrdiff_t stride)
{
    switch (mode) {
    // The last two rows repeat the first two, moved one pixel right; the pixel freed at the left
    // is filled from the left column.
    case B_VR: {
        const std::uint8_t rows[4][4] = {
            {average2(E[4], E[5]), average2(E[5], E[6]), average2(E[6], E[7]), average2(E[7], E[8])},
            {average3(E[3], E[4], E[5]), average3(E[4], E[5], E[6]), average3(E[5], E[6], E[7]),
             average3(E[6], E[7], E[8])},
            {average3(E[2], E[3], E[4]), average2(E[4], E[5]), average2(E[5], E[6]), average2(E[6], E[7])},
            {average3(E[1], E[2], E[3]), average3(E[3], E[4], E[5]), average3(E[4], E[5], E[6]),
             average3(E[5], E[6], E[7])}};
        fillRows(pixels, stride, rows);
        break;
    }
    // The last two rows repeat the first two moved one pixel left, except for their final pixels,
    // which break the pattern: average3 of A[4] to A[6] and of A[5] to A[7]. Don't regularise
    // them, or the output no longer matches the format.
    case B_VL: {
        const std::uint8_t rows[4][4] = {
            {average2(A[0], A[1]), average2(A[1], A[2]), average2(A[2], A[3]), average2(A[3], A[4])},
            {average3(A[0], A[1], A[2]), average3(A[1], A[2], A[3]), average3(A[2], A[3], A[4]),
             average3(A[3], A[4], A[5])},
            {average2(A[1], A[2]), average2(A[2], A[3]), average2(A[3], A[4]), average3(A[4], A[5], A[6])},
            {average3(A[1], A[2], A[3]), average3(A[2], A[3], A[4]), average3(A[3], A[4], A[5]),
             average3(A[5], A[6], A[7])}};
        fillRows(pixels, stride, rows);
        break;
    }
    // Each row is the one above moved two pixels right, with two new pixels from further down the
    // left column.
    case B_HD: {
        const std::uint8_t rows[4][4] = {
            {average2(E[3], E[4]), average3(E[3], E[4], E[5]), average3(E[4], E[5], E[6]), average3(E[5], E[6], E[7])},
            {average2(E[2], E[3]), average3(E[2], E[3], E[4]), average2(E[3], E[4]), average3(E[3], E[4], E[5])},
            {average2(E[1], E[2]), average3(E[1], E[2], E[3]), average2(E[2], E[3]), average3(E[2], E[3], E[4])},
            {average2(E[0], E[1]), average3(E[0], E[1], E[2]), average2(E[1], E[2]), average3(E[1], E[2], E[3])}};
        fillRows(pixels, stride, rows);
        break;
    }
    // Each row is the one above moved two pixels left. Only the left column is used, and L[3]
    // stands in for everything below it.
    case B_HU: {
        const std::uint8_t l3 = std::uint8_t(L[3]);
        const std::uint8_t rows[4][4] = {
            {average2(L[0], L[1]), average3(L[0], L[1], L[2]), average2(L[1], L[2]), average3(L[1], L[2], L[3])},
            {average2(L[1], L[2]), average3(L[1], L[2], L[3]), average2(L[2], L[3]), average3(L[2], L[3], L[3])},
            {average2(L[2], L[3]), average3(L[2], L[3], L[3]), l3, l3},
            {l3, l3, l3, l3}};
        fillRows(pixels, stride, rows);
        break;
    }
    default: break;
    }
}

} // namespace

void predictBlock(BlockMode mode, std::uint32_t size, std::uint8_t* pixels, std::ptrdiff_t stride, bool above,
                  bool left)
{
    const std::uint8_t* top = pixels - stride;
    switch (mode) {
    case DC_PRED: {
        // The base-2 logarithm of the size, which must be 16 or 8.
        const std::uint32_t shift = size == 16 ? 4 : 3;
        std::uint32_t sum = 0;
        if (above)
            for (std::uint32_t x = 0; x < size; ++x)
                sum += top[x];
        if (left)
            for (std::uint32_t y = 0; y < size; ++y)
                sum += pixels[y * stride - 1];
        // Stays 128 when neither edge is available. Two edges give 2 * size samples, so the
        // rounding term is `size` and the shift one more: for size 8, a row of 100 and a column of
        // 121 give (1768 + 8) >> 4 = 111.
        std::uint8_t value = 128;
        if (above && left)
            value = std::uint8_t((sum + size) >> (shift + 1));
        else if (above || left)
            value = std::uint8_t((sum + size / 2) >> shift);
        fill(pixels, stride, size, value);
        break;
    }
    // This mode and those below ignore `above` and `left`, so their border must be readable and
    // filled even at the picture's edge.
    case V_PRED:
        for (std::uint32_t y = 0; y < size; ++y)
            std::memcpy(pixels + y * stride, top, size);
        break;
    case H_PRED:
        for (std::uint32_t y = 0; y < size; ++y)
            std::memset(pixels + y * stride, pixels[y * stride - 1], size);
        break;
    // SUBBLOCKS would land here too; such macroblocks need predictSubblock for each of their
    // blocks.
    default: // TM_PRED
        trueMotion(pixels, stride, size);
        break;
    }
}

void predictSubblock(SubblockMode mode, std::uint8_t* pixels, std::ptrdiff_t stride, const std::uint8_t* aboveRight)
{
    const std::uint8_t* top = pixels - stride;
    const std::int32_t P = top[-1];
    // Copied before anything is written, and for every mode, so all eight pixels and the left
    // column must be readable even if the mode doesn't use them.
    const std::int32_t A[8] = {top[0],        top[1],        top[2],        top[3],
                               aboveRight[0], aboveRight[1], aboveRight[2], aboveRight[3]};
    const std::int32_t L[4] = {pixels[-1], pixels[stride - 1], pixels[2 * stride - 1], pixels[3 * stride - 1]};
    // The left column bottom up, the corner, then the row above: the edge
    // that the diagonal modes walk along.
    const std::int32_t E[9] = {L[3], L[2], L[1], L[0], P, A[0], A[1], A[2], A[3]};
    switch (mode) {
    case B_DC: {
        // Starts at half of the eight samples, for rounding.
        std::int32_t sum = 4;
        for (int i = 0; i < 4; ++i)
            sum += A[i] + L[i];
        fill(pixels, stride, 4, std::uint8_t(sum >> 3));
        break;
    }
    case B_TM: trueMotion(pixels, stride, 4); break;
    // Unlike V_PRED the row is smoothed first, so the last column already needs A[4] from
    // `aboveRight`.
    case B_VE: {
        const std::uint8_t row[4] = {average3(P, A[0], A[1]), average3(A[0], A[1], A[2]), average3(A[1], A[2], A[3]),
                                     average3(A[2], A[3], A[4])};
        for (int y = 0; y < 4; ++y)
            std::memcpy(pixels + y * stride, row, 4);
        break;
    }
    // Nothing below L[3] is known, so it counts twice more in the last row.
    case B_HE: {
        const std::uint8_t column[4] = {average3(P, L[0], L[1]), average3(L[0], L[1], L[2]), average3(L[1], L[2], L[3]),
                                        average3(L[2], L[3], L[3])};
        for (int y = 0; y < 4; ++y)
            std::memset(pixels + y * stride, column[y], 4);
        break;
    }
    case B_LD: {
        std::uint8_t values[7];
        // The last value would need A[8]; A[7] is repeated instead.
        for (int i = 0; i < 7; ++i)
            values[i] = average3(A[i], A[i + 1], A[i + 2 < 8 ? i + 2 : 7]);
        fillAntiDiagonals(pixels, stride, values);
        break;
    }
    // E[4] is the corner, so values[3], the main diagonal, is centred on it.
    case B_RD: {
        std::uint8_t values[7];
        for (int i = 0; i < 7; ++i)
            values[i] = average3(E[i], E[i + 1], E[i + 2]);
        fillDiagonals(pixels, stride, values);
        break;
    }
    default: predictSkewed(mode, A, L, E, pixels, stride); break;
    }
}

} // namespace ZARV::Webp
