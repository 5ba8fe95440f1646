#include "app/engine/CreateJob.h"

#include "app/engine/NamedInputs.h"
#include "bead/Palette.h"

#include <cmath>

namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Tuple;

namespace {

// Closed on both sides: the input's outermost cells lie on its box's edges.
// Positions reach it through a single-precision offset, so a cell meant for an
// edge may miss it by a few units in the last place; far less than the half
// cell to the next position.
bool withinBox(const Hyperrectangle<2, float>& box, const Point<2, float>& p)
{
    for (unsigned d = 0; d < 2; ++d) {
        const float low = box.origin[d], high = box.origin[d] + box.size[d];
        const float slack = 1e-6f * (1.0f + std::fabs(low) + std::fabs(high) + std::fabs(p[d]));
        if (p[d] < low - slack || p[d] > high + slack)
            return false;
    }
    return true;
}

} // namespace

BeadPattern CreateJob::run()
{
    const PatternType type = typeFromName(options.pegboard.type);
    if (type >= patternTypeCount)
        throw Failure("Pegboard type " + options.pegboard.type + " is not supported. ");
    BeadPattern pattern;
    pattern.setType(type);
    pattern.addFilledLayer(Tuple<2, unsigned>(options.pegboard.size, options.pegboard.size), options.fill);
    const NamedInputs inputs(host);
    if (options.reshape)
        reshapeFrom(inputs.pattern(*options.reshape), pattern);
    if (options.fillPalette)
        fillWithPalette(inputs.palette(*options.fillPalette), pattern);
    return pattern;
}

void CreateJob::reshapeFrom(const BeadPattern& input, BeadPattern& pattern)
{
    for (std::uint32_t k = 0; k < pattern.layerCount(); ++k) {
        const Hyperrectangle<2, float> in = input.layerBounds(k), out = pattern.layerBounds(k);
        const Point<2, float> from = in.centre(), to = out.centre();
        const float offset[2] = {from[0] - to[0], from[1] - to[1]};
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
            const Point<2, float> position = cell.cellPosition();
            const Point<2, float> p{offset[0] + position[0], offset[1] + position[1]};
            if (withinBox(in, p))
                cell.symbol() = input.nearestSymbol(k, p);
        }
    }
}

void CreateJob::fillWithPalette(const Palette& palette, BeadPattern& pattern)
{
    unsigned s = 0;
    for (LayerCursor cell = pattern.cursor(0); !cell.atEnd(); cell.next()) {
        while (palette.isFree(std::uint8_t(s)) && s < 255)
            ++s;
        if (palette.isFree(std::uint8_t(s)))
            return;
        cell.symbol() = char(s);
        if (s == 255)
            return;
        ++s;
    }
}

} // namespace Quilto
