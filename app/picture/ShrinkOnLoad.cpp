#include "app/picture/ShrinkOnLoad.h"

#include "app/picture/ResampledPicture.h"
#include "framework/core/Hyperrectangle.h"

#include <algorithm>

namespace Quilto {

using ZARV::Tuple;

namespace {

// 1/8 scale keeps the DC coefficients alone.
constexpr std::uint32_t MOST_HALVINGS = 3;
// Halvings left to the resampler: a box mean and the halving kernel leave
// noise apart by a few levels, which two more halvings even out.
constexpr unsigned MARGIN = 2;

// Whether first to first + length - 1 of extent samples are whole pixels
// at 1/scale: the start on a pixel's first sample and the end on a pixel's
// last, or the picture's.
bool wholePixels(unsigned first, unsigned length, unsigned extent, unsigned scale)
{
    const unsigned end = first + length;
    return first % scale == 0 && (end % scale == 0 || end == extent);
}

unsigned ceilShift(std::uint64_t value, unsigned shift) { return unsigned((value + (1u << shift) - 1) >> shift); }

} // namespace

std::optional<Tuple<2, unsigned>> ShrinkOnLoad::target(const Tuple<2, unsigned>& size) const
{
    if (board.volume() == 0 || size.volume() == 0)
        return std::nullopt;
    const Tuple<2, unsigned> fit(
        ZARV::scaleToFit(Tuple<2, float>(float(size[0]), float(size[1])), Tuple<2, float>(board)));
    if (fit.volume() == 0)
        return std::nullopt;
    return fit;
}

std::uint32_t ShrinkOnLoad::halvings(std::uint32_t width, std::uint32_t height, std::uint32_t orientation) const
{
    Tuple<2, unsigned> size = orientation >= 5 ? Tuple<2, unsigned>(height, width) : Tuple<2, unsigned>(width, height);
    std::uint32_t most = MOST_HALVINGS;
    if (crop) {
        if (orientation != 1 || std::uint64_t(crop->x) + crop->width > size[0] ||
            std::uint64_t(crop->y) + crop->height > size[1])
            return 0;
        while (most > 0 && !(wholePixels(crop->x, crop->width, size[0], 1u << most) &&
                             wholePixels(crop->y, crop->height, size[1], 1u << most)))
            --most;
        size = Tuple<2, unsigned>(crop->width, crop->height);
    }
    const auto fit = target(size);
    const unsigned count = fit ? halvingCount(size, *fit) : 0;
    return count > MARGIN ? std::min(most, count - MARGIN) : 0;
}

ReducedPicture ShrinkOnLoad::reducedPicture(std::uint32_t halvings, const Tuple<2, unsigned>& full,
                                            std::uint32_t orientation) const
{
    // The decoder's pixels start at the stored picture's top-left; turned
    // upright, an axis that runs the other way has the rounding's padding
    // at its start. Stored rows run from the bottom.
    const bool reversedX = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool reversedY = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    auto padding = [&](unsigned extent) { return (ceilShift(extent, halvings) << halvings) - extent; };
    return {halvings, full, Tuple<2, unsigned>(reversedX ? padding(full[0]) : 0, reversedY ? 0 : padding(full[1]))};
}

PictureBox ShrinkOnLoad::reducedCrop(std::uint32_t halvings) const
{
    const unsigned x = crop->x >> halvings, y = crop->y >> halvings;
    return {x, y, ceilShift(std::uint64_t(crop->x) + crop->width, halvings) - x,
            ceilShift(std::uint64_t(crop->y) + crop->height, halvings) - y};
}

} // namespace Quilto
