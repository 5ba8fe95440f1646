/*
 * Undoes a lossless image transform in place, one row of packed pixels at a time. invertRow
 * dispatches on the transform's type; the methods only read the object, so all changes land in the
 * caller's row. The predictor alone depends on another row: rows must come in order from 0, with
 * the finished previous row stored directly before the current one. The predictor and cross-colour
 * transforms look up a parameter per square block in `data`, while colour indexing uses `data` as
 * its table and widens the row.
 */
#include "framework/webp/LosslessTransform.h"

#include <algorithm>
#include <cstdlib>

namespace ZARV::Webp {

namespace {

// Channel-wise arithmetic on packed 0xAARRGGBB pixels, each channel modulo 256.
inline std::uint32_t add(std::uint32_t a, std::uint32_t b)
{
    // Alternate channels are summed so that each has an empty byte above it, or the end of the
    // word, to take its carry. The masks then drop it: 0xFF + 0x02 gives 0x01 and leaves the
    // neighbour untouched.
    const std::uint32_t alphaGreen = (a & 0xFF00FF00u) + (b & 0xFF00FF00u);
    const std::uint32_t redBlue = (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
    return (alphaGreen & 0xFF00FF00u) | (redBlue & 0x00FF00FFu);
}

// Per-channel floor((a + b) / 2) without a wider type, as a + b equals 2 * (a & b) + (a ^ b).
// Clearing each low bit before the shift keeps it out of the channel below. For 5 and 8: 12 >> 1
// plus 0 is 6.
inline std::uint32_t average2(std::uint32_t a, std::uint32_t b) { return (((a ^ b) & 0xFEFEFEFEu) >> 1) + (a & b); }

inline int channel(std::uint32_t pixel, unsigned shift) { return int(pixel >> shift & 0xFF); }

inline std::uint32_t select(std::uint32_t left, std::uint32_t top, std::uint32_t topLeft)
{
    // The neighbour nearer to the gradient estimate left + top - topLeft.
    int towardsLeft = 0, towardsTop = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        // The estimate minus left is top - topLeft, so the distance to left is measured from top,
        // and the reverse. With left 10, top 50, topLeft 12 the distances are 38 and 2, so top
        // wins. Ties also go to top.
        towardsLeft += std::abs(channel(top, shift) - channel(topLeft, shift));
        towardsTop += std::abs(channel(left, shift) - channel(topLeft, shift));
    }
    return towardsLeft < towardsTop ? left : top;
}

inline std::uint32_t clampedChannels(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool half)
{
    std::uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const int x = channel(a, shift), y = channel(b, shift);
        // The division truncates towards zero, which a shift would not: x = 10, y = 13 gives 10 -
        // 1 = 9. With `half` set, `c` is ignored.
        const int value = half ? x + (x - y) / 2 : x + y - channel(c, shift);
        result |= std::uint32_t(std::clamp(value, 0, 255)) << shift;
    }
    return result;
}

constexpr std::uint32_t OPAQUE_BLACK = 0xFF000000u;

// Adds the prediction of mode `mode` to pixels [start, end) of a row below the first.
template <class Predict>
inline void addPredicted(std::uint32_t* row, const std::uint32_t* above, std::uint32_t start, std::uint32_t end,
                         Predict predict)
{
    // Must run left to right, since each prediction reads the finished pixel at x - 1; hence
    // `start` is at least 1.
    for (std::uint32_t x = start; x < end; ++x)
        row[x] = add(row[x], predict(row[x - 1], above[x], above[x - 1], above[x + 1]));
}

void predictRun(unsigned mode, std::uint32_t* row, const std::uint32_t* above, std::uint32_t start, std::uint32_t end)
{
    using U = std::uint32_t;
    // Choosing the mode once per run gives each predictor its own loop, with no branch per pixel.
    switch (mode) {
    case 1: addPredicted(row, above, start, end, [](U l, U, U, U) { return l; }); break;
    case 2: addPredicted(row, above, start, end, [](U, U t, U, U) { return t; }); break;
    case 3: addPredicted(row, above, start, end, [](U, U, U, U tr) { return tr; }); break;
    case 4: addPredicted(row, above, start, end, [](U, U, U tl, U) { return tl; }); break;
    // Nesting sets the weights: top counts half, left and top-right a quarter each, rounding down
    // at both steps.
    case 5: addPredicted(row, above, start, end, [](U l, U t, U, U tr) { return average2(average2(l, tr), t); }); break;
    case 6: addPredicted(row, above, start, end, [](U l, U, U tl, U) { return average2(l, tl); }); break;
    case 7: addPredicted(row, above, start, end, [](U l, U t, U, U) { return average2(l, t); }); break;
    case 8: addPredicted(row, above, start, end, [](U, U t, U tl, U) { return average2(tl, t); }); break;
    case 9: addPredicted(row, above, start, end, [](U, U t, U, U tr) { return average2(t, tr); }); break;
    case 10:
        addPredicted(row, above, start, end,
                     [](U l, U t, U tl, U tr) { return average2(average2(l, tl), average2(t, tr)); });
        break;
    case 11: addPredicted(row, above, start, end, [](U l, U t, U tl, U) { return select(l, t, tl); }); break;
    case 12:
        addPredicted(row, above, start, end, [](U l, U t, U tl, U) { return clampedChannels(l, t, tl, false); });
        break;
    case 13:
        addPredicted(row, above, start, end,
                     [](U l, U t, U tl, U) { return clampedChannels(average2(l, t), tl, 0, true); });
        break;
    default:
        // Mode 0, and the two codes the four bits allow beyond the 14 modes.
        addPredicted(row, above, start, end, [](U, U, U, U) { return OPAQUE_BLACK; });
        break;
    }
}

inline int signedByte(std::uint32_t value) { return int(std::int8_t(std::uint8_t(value))); }

} // namespace

// With 2 bits, 10 indexed pixels are packed into 3.
std::uint32_t LosslessTransform::codedWidth() const { return type == COLOR_INDEXING ? blocks(width, bits) : width; }

void LosslessTransform::invertRow(std::uint32_t y, std::uint32_t* row) const
{
    switch (type) {
    case PREDICTOR: invertPredictor(y, row); break;
    case CROSS_COLOR: invertCrossColor(y, row); break;
    case SUBTRACT_GREEN:
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x], green = p >> 8 & 0xFF;
            // Green goes into red and blue modulo 256; the final mask drops carries, so alpha and
            // green stay as they were.
            row[x] = (p & 0xFF00FF00u) | (((p & 0x00FF00FFu) + (green << 16 | green)) & 0x00FF00FFu);
        }
        break;
    case COLOR_INDEXING: invertColorIndexing(row); break;
    }
}

void LosslessTransform::invertPredictor(std::uint32_t y, std::uint32_t* row) const
{
    if (width == 0)
        return;
    if (y == 0) {
        // The first row predicts from the left, its first pixel from opaque black.
        row[0] = add(row[0], OPAQUE_BLACK);
        for (std::uint32_t x = 1; x < width; ++x)
            row[x] = add(row[x], row[x - 1]);
        return;
    }
    const std::uint32_t* above = row - width;
    // Block rows are rounded up: width 10 with 2 bits has 3 modes per row, so y = 5 starts at
    // entry 3.
    const std::uint32_t* modes = data.data() + std::size_t(y >> bits) * blocks(width, bits);
    // The first column predicts from above; the last one's top-right
    // neighbour is the first pixel of its own row, just after `above`.
    row[0] = add(row[0], above[0]);
    for (std::uint32_t x = 1; x < width;) {
        // Runs stop at block edges: width 10 with 2 bits gives [1, 4), [4, 8) and [8, 10).
        const std::uint32_t end = std::min(width, ((x >> bits) + 1) << bits);
        predictRun(modes[x >> bits] >> 8 & 0xF, row, above, x, end);
        x = end;
    }
}

void LosslessTransform::invertCrossColor(std::uint32_t y, std::uint32_t* row) const
{
    const std::uint32_t* elements = data.data() + std::size_t(y >> bits) * blocks(width, bits);
    for (std::uint32_t x = 0; x < width;) {
        const std::uint32_t element = elements[x >> bits];
        const int greenToRed = signedByte(element), greenToBlue = signedByte(element >> 8),
                  redToBlue = signedByte(element >> 16);
        const std::uint32_t end = std::min(width, ((x >> bits) + 1) << bits);
        for (; x < end; ++x) {
            const std::uint32_t p = row[x];
            const int green = signedByte(p >> 8);
            // Multipliers are signed, in units of 1/32. With greenToRed 16 and green -10 the
            // change is -160 >> 5 = -5, so red 3 wraps to 254.
            const std::uint32_t red = std::uint32_t(int(p >> 16 & 0xFF) + (greenToRed * green >> 5)) & 0xFF;
            std::uint32_t blue = std::uint32_t(int(p & 0xFF) + (greenToBlue * green >> 5)) & 0xFF;
            // Uses red as already restored above; the coded red would give a different blue.
            blue = std::uint32_t(int(blue) + (redToBlue * signedByte(red) >> 5)) & 0xFF;
            row[x] = (p & 0xFF00FF00u) | red << 16 | blue;
        }
    }
}

void LosslessTransform::invertColorIndexing(std::uint32_t* row) const
{
    // Indices beyond the table give transparent black.
    std::uint32_t colors[256] = {};
    // Filling all 256 slots lets any index of up to 8 bits be looked up without a bounds check.
    std::copy(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 256), colors);
    const unsigned indexBits = 8 >> bits;
    const std::uint32_t indexMask = (1u << indexBits) - 1, perPixel = (1u << bits) - 1;
    // From the right, so that no packed pixel is overwritten before it is
    // read: pixel x reads packed pixel x >> bits, never right of x.
    for (std::uint32_t x = width; x-- > 0;) {
        const std::uint32_t green = row[x >> bits] >> 8;
        // Lower bits hold the leftmost pixel. With 2 bits, x = 6 reads packed pixel 1, shifted by
        // 2 * 2 = 4 and masked with 3.
        row[x] = colors[green >> (indexBits * (x & perPixel)) & indexMask];
    }
}

} // namespace ZARV::Webp
