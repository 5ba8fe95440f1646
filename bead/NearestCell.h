#pragma once

#include "bead/CellGeometry.h"
#include "framework/core/Tuple.h"

#include <cstdint>

namespace Quilto {

float squaredDistance(const ZARV::Point<2, float>& cell, const ZARV::Point<2, float>& p);

// The cell nearest to p among those offered, under the rule of the walk over
// all cells: a smaller distance wins, an equal one goes to the earlier cell.
class NearestCell {
public:
    NearestCell(PatternType type, const PatternLayer& layer, const ZARV::Point<2, float>& p)
        : type(type), layer(layer), p(p)
    {
    }

    void offer(std::uint64_t index)
    {
        const float d = squaredDistance(cellPosition(type, layer.size, std::uint32_t(index)), p);
        if (!found || d < distance || (d == distance && index < best)) {
            found = true;
            distance = d;
            best = index;
        }
    }

    // Whether a cell at least gap away could still win; the slack covers rounding.
    bool mayBeat(double gap) const { return !found || gap <= 0.0 || gap * gap <= double(distance) * 1.00001; }

    char symbol() const { return layer.symbols[best]; }

    const PatternType type;
    const PatternLayer& layer;
    const ZARV::Point<2, float> p;

private:
    bool found = false;
    float distance = 0.0f;
    std::uint64_t best = 0;
};

// Square and hex cells lie in rows; the winner is within two rows and two
// cells of the point's own, also beside a last row that is only partly
// filled. False, offering nothing, far from the cells.
bool nearestInRows(NearestCell& nearest);
// The same anywhere, in logarithmic time.
void nearestInOrderedRows(NearestCell& nearest);
// Circle cells, ring by ring from the point's radius; false, offering
// nothing, far from the cells.
bool nearestOnRings(NearestCell& nearest);

} // namespace Quilto
