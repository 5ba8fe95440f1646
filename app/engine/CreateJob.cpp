#include "app/engine/CreateJob.h"

#include "app/engine/NamedInputs.h"
#include "bead/Palette.h"

#include <cmath>

namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Tuple;

namespace {

// Half the distance between neighbouring cells on each axis: the input's
// cells cover that much beyond the box of their centres.
Tuple<2, float> halfCell(PatternType type)
{
    switch (type) {
    case Square: return Tuple<2, float>(0.5f, 0.5f);
    case Hex: return Tuple<2, float>(0.5f, float(std::sqrt(3.0) / 4.0));
    case Circle: break;
    }
    // Rings lie 6 / 2π apart.
    return Tuple<2, float>(0.4774648f, 0.4774648f);
}

// Whether p lies on the input's cells: the box of their centres widened by
// half a cell, so that a row or column of one cell covers a board's row or
// column, and for hex rows the row p falls in, each shifted half a cell from
// the last, and for circles the disc of the rings. Half-open, so that a board
// cell on the edge between two input cells goes to the earlier one only, as
// the nearest cell does; the slack keeps a position meant for an edge on its
// side despite single-precision rounding.
bool onCells(const BeadPattern& input, std::uint32_t k, const Point<2, float>& p)
{
    const Hyperrectangle<2, float> box = input.layerBounds(k);
    const Tuple<2, float> half = halfCell(input.type());
    const auto within = [&p](unsigned d, float low, float high) {
        const float slack = 1e-6f * (1.0f + std::fabs(low) + std::fabs(high) + std::fabs(p[d]));
        return p[d] > low + slack && p[d] <= high + slack;
    };
    if (!within(1, box.origin[1] - half[1], box.origin[1] + box.size[1] + half[1]))
        return false;
    if (input.type() == Circle)
        return std::hypot(p[0], p[1]) <= box.size[0] / 2.0f + half[0];
    if (input.type() == Square)
        return within(0, box.origin[0] - half[0], box.origin[0] + box.size[0] + half[0]);
    const float row = std::ceil((p[1] - box.origin[1]) / (2.0f * half[1]) - 0.5f - 1e-6f);
    const float shift = std::fmod(row, 2.0f) * 0.5f, width = float(input.layer(k).size[0]);
    return within(0, shift - 0.5f, shift + width - 0.5f);
}

// Rounds half up, with a slack for single-precision rounding.
float rounded(float v) { return std::floor(v + 0.5f + 1e-5f); }

// The step of the type's grid nearest to offset: a board of the input's type
// then takes each bead on a cell of its own, as near the centre as the grid
// allows, where the exact centre would fall between cells. Hex rows an odd
// number apart are shifted half a cell against each other.
Point<2, float> gridStep(PatternType type, const Point<2, float>& offset)
{
    if (type == Square)
        return Point<2, float>(rounded(offset[0]), rounded(offset[1]));
    if (type == Circle)
        return offset;
    const float rows = rounded(offset[1] / float(std::sqrt(3.0) / 2.0));
    const float shift = std::fabs(std::fmod(rows, 2.0f)) * 0.5f;
    return Point<2, float>(rounded(offset[0] - shift) + shift, rows * float(std::sqrt(3.0) / 2.0));
}

// The centre of the layer's box, but for a hex layer of one row, whose cells
// lack the half-cell shift of the next row that its box includes.
Point<2, float> cellsCentre(const BeadPattern& pattern, std::uint32_t k)
{
    const Point<2, float> centre = pattern.layerBounds(k).centre();
    if (pattern.type() == Hex && pattern.layer(k).size[1] == 1)
        return Point<2, float>(centre[0] - 0.25f, centre[1]);
    return centre;
}

} // namespace

BeadPattern CreateJob::run()
{
    const PatternType type = typeFromName(options.pegboard.type);
    if (type >= patternTypeCount)
        throw Failure("Pegboard type " + options.pegboard.type + " is not supported. ");
    BeadPattern pattern;
    pattern.setType(type);
    if (options.pegboard.height && type != Square)
        throw Failure("Pegboard type " + options.pegboard.type + " takes one size; only square boards are W x H.");
    pattern.addFilledLayer(options.pegboard.cells(), options.fill);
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
        const Point<2, float> from = cellsCentre(input, k), to = cellsCentre(pattern, k);
        Point<2, float> offset{from[0] - to[0], from[1] - to[1]};
        if (input.type() == pattern.type())
            offset = gridStep(input.type(), offset);
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
            const Point<2, float> position = cell.cellPosition();
            const Point<2, float> p{offset[0] + position[0], offset[1] + position[1]};
            if (onCells(input, k, p))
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
