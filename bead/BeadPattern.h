#pragma once

#include "bead/CellGeometry.h"
#include "framework/core/Hyperrectangle.h"
#include "framework/core/Signal.h"
#include "framework/core/Tuple.h"

#include <cstdint>
#include <deque>
#include <string>

namespace Quilto {

// Walks the cells of one layer in storage order; hex gaps are skipped.
class LayerCursor {
public:
    LayerCursor(std::string& symbols, PatternType type, const ZARV::Tuple<2, unsigned>& size)
        : symbols(symbols), type(type), size(size)
    {
    }

    bool atEnd() const;
    // The cell's byte; writable.
    char& symbol();
    void next();
    ZARV::Point<2, float> cellPosition() const { return Quilto::cellPosition(type, size, index); }

    std::string& symbols;
    const PatternType type;
    const ZARV::Tuple<2, unsigned> size;
    std::uint32_t index = 0;
};

class BeadPattern {
public:
    void clear() { layers.clear(); }
    void setType(PatternType type);
    PatternType type() const { return patternType; }

    std::uint32_t layerCount() const { return std::uint32_t(layers.size()); }
    PatternLayer& layer(std::uint32_t i);
    const PatternLayer& layer(std::uint32_t i) const;

    // The string is taken as it is, whether it fits the size or not.
    std::uint32_t addLayer(const ZARV::Tuple<2, unsigned>& size, std::string symbols);
    std::uint32_t addFilledLayer(const ZARV::Tuple<2, unsigned>& size, char symbol);

    LayerCursor cursor(std::uint32_t i);
    ZARV::Hyperrectangle<2, float> layerBounds(std::uint32_t i) const;
    // The symbol of the cell nearest to p, the earliest of equally near ones;
    // 0 for a layer without cells. Found from the layer's geometry near its cells.
    char nearestSymbol(std::uint32_t i, const ZARV::Point<2, float>& p) const;
    // The same by a walk over every cell: the reference, and the answer far from the cells.
    char walkNearestSymbol(std::uint32_t i, const ZARV::Point<2, float>& p) const;

    // Grid access, square patterns only.
    void layerToSignal(std::uint32_t i, ZARV::Signal<2, char>& signal) const;
    void signalToLayer(std::uint32_t i, const ZARV::Signal<2, char>& signal);
    // Copies the rows of a square part into layer i, its first cell at column
    // and row at; a part that does not fit raises a SpaceException.
    void placeSquare(std::uint32_t i, const PatternLayer& part, const ZARV::Tuple<2, unsigned>& at);

private:
    void checkIndex(std::uint32_t i) const;

    // A deque: no layer is moved as layers are added, and no larger block is claimed beside the old one.
    std::deque<PatternLayer> layers;
    PatternType patternType = Square;
};

} // namespace Quilto
