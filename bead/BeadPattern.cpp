/*
 * Holds the layers of a bead pattern as strings, one byte per storage position, and answers which
 * cell lies nearest a point. The pattern type fixes how an index maps to a place: row by row for
 * squares, rows of twice the width with gaps for hex, rings for circles. LayerCursor refers to a
 * layer's string rather than copying it, so the layer must outlive the cursor. Whole-grid copies
 * work for square layers alone.
 */
#include "bead/BeadPattern.h"

#include "bead/NearestCell.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quilto {

using namespace ZARV;

namespace {

// Layer strings are indexed with 32 bits; factors stay below 2^33, so the
// product itself cannot wrap.
std::uint64_t limitedProduct(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t product = a * b;
    if (product > 0xFFFFFFFFull)
        throw SpaceException<std::uint64_t>(product, 0xFFFFFFFFull);
    return product;
}

} // namespace

bool LayerCursor::atEnd() const { return index >= symbols.size(); }

char& LayerCursor::symbol()
{
    if (atEnd())
        throw IteratorException();
    return symbols[index];
}

void LayerCursor::next()
{
    ++index;
    // Index 0 is a cell, so a cursor starts on one. With width 2 the first row has its cells at
    // bytes 0 and 2 and the second at 5 and 7, so the step from 2 passes over 3 and 4. Width 0 is
    // excluded because isHexGap() divides by twice the width.
    if (type == Hex && size[0] != 0)
        while (!atEnd() && isHexGap(size, index))
            ++index;
}

void BeadPattern::setType(PatternType type)
{
    patternType = type;
    // The strings are laid out for the old type and would be read wrongly under the new one.
    layers.clear();
}

void BeadPattern::checkIndex(std::uint32_t i) const
{
    if (i >= layers.size())
        throw std::out_of_range("invalid vector subscript");
}

PatternLayer& BeadPattern::layer(std::uint32_t i)
{
    checkIndex(i);
    return layers[i];
}

const PatternLayer& BeadPattern::layer(std::uint32_t i) const
{
    checkIndex(i);
    return layers[i];
}

std::uint32_t BeadPattern::addLayer(const Tuple<2, unsigned>& size, std::string symbols)
{
    layers.push_back(PatternLayer{std::move(symbols), size});
    return std::uint32_t(layers.size() - 1);
}

std::uint32_t BeadPattern::addFilledLayer(const Tuple<2, unsigned>& size, char symbol)
{
    const std::uint64_t w = size[0], h = size[1];
    std::string symbols;
    if (w * h != 0) {
        switch (patternType) {
        case Square: symbols.assign(limitedProduct(w, h), symbol); break;
        case Hex:
            symbols.assign(limitedProduct(2, limitedProduct(w, h)), ' ');
            for (std::uint64_t i = 0; i < symbols.size(); ++i)
                if (!isHexGap(size, std::uint32_t(i)))
                    symbols[i] = symbol;
            break;
        // w counts the rings with the centre as the first: w = 3 gives 1 + 3 × 3 × 2 = 19 cells.
        // The outer product by 1 checks the sum, which the added 1 may push past the limit. h
        // matters only by not being 0.
        case Circle: symbols.assign(limitedProduct(1, 1 + limitedProduct(3, limitedProduct(w, w - 1))), symbol); break;
        }
    }
    return addLayer(size, std::move(symbols));
}

LayerCursor BeadPattern::cursor(std::uint32_t i)
{
    PatternLayer& l = layer(i);
    return LayerCursor(l.symbols, patternType, l.size);
}

Hyperrectangle<2, float> BeadPattern::layerBounds(std::uint32_t i) const
{
    const Tuple<2, unsigned>& size = layer(i).size;
    const float w = float(size[0]), h = float(size[1]);
    switch (patternType) {
    case Square: return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f), Tuple<2, float>(w - 1.0f, h - 1.0f));
    case Hex:
        // Odd rows sit half a cell to the right, so their last cell is at w - 0.5.
        return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f),
                                        Tuple<2, float>((w + 0.5f) - 1.0f, hexRowStep * (h - 1.0f)));
    case Circle: {
        // The outermost ring, w - 1, has 6(w - 1) cells one unit apart along the arc: w = 3 gives
        // a radius of 12 / 2π, about 1.91. A lone centre is given a circumference of 1, so its box
        // is not empty.
        const float n = size[0] >= 2 ? float(6ull * (size[0] - 1)) : 1.0f;
        const float radius = n / twoPiSingle;
        return Hyperrectangle<2, float>(Point<2, float>(-radius, -radius),
                                        Tuple<2, float>(2.0f * radius, 2.0f * radius));
    }
    }
    return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f), Tuple<2, float>(0.0f, 0.0f));
}

char BeadPattern::nearestSymbol(std::uint32_t i, const Point<2, float>& p) const
{
    const PatternLayer& l = layer(i);
    NearestCell nearest(patternType, l, p);
    const bool rows = (patternType == Square || patternType == Hex) && l.size[0] != 0;
    if (l.symbols.empty())
        return walkNearestSymbol(i, p);
    if (rows) {
        // Every distance to a point off the number line compares false: the walk keeps its first cell.
        if (std::isnan(p[0]) || std::isnan(p[1]))
            return l.symbols[0];
        if (!nearestInRows(nearest))
            nearestInOrderedRows(nearest);
        return nearest.symbol();
    }
    if (patternType == Circle && nearestOnRings(nearest))
        return nearest.symbol();
    // Circle points that the rings do not settle end here, and so do row layers of width 0, for
    // which cellPosition() throws.
    return walkNearestSymbol(i, p);
}

char BeadPattern::walkNearestSymbol(std::uint32_t i, const Point<2, float>& p) const
{
    const PatternLayer& l = layer(i);
    // The cursor only reads here.
    LayerCursor cell(const_cast<std::string&>(l.symbols), patternType, l.size);
    char best = 0;
    float bestDistance = 0.0f;
    for (bool first = true; !cell.atEnd(); cell.next(), first = false) {
        const float distance = squaredDistance(cell.cellPosition(), p);
        // Strictly less keeps the earliest of equally near cells; the first cell is taken whatever
        // its distance, even NaN.
        if (first || distance < bestDistance) {
            best = cell.symbol();
            bestDistance = distance;
        }
    }
    return best;
}

void BeadPattern::layerToSignal(std::uint32_t i, Signal<2, char>& signal) const
{
    const PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    // A layer built from an arbitrary string may not fill its size.
    if (std::uint64_t(l.size[0]) * l.size[1] != l.symbols.size())
        throw SignalSizeException();
    signal.resize(l.size, false);
    std::copy(l.symbols.begin(), l.symbols.end(), signal.data());
}

void BeadPattern::signalToLayer(std::uint32_t i, const Signal<2, char>& signal)
{
    PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    l.size = signal.dimensions();
    l.symbols.assign(signal.data(), signal.data() + signal.count());
}

void BeadPattern::placeSquare(std::uint32_t i, const PatternLayer& part, const Tuple<2, unsigned>& at)
{
    PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    // The checks all come before the first byte is written, so a refused part leaves the layer as
    // it was. The sums are 64-bit because a start near 2^32 would otherwise wrap round and seem to
    // fit.
    for (unsigned d = 0; d < 2; ++d)
        if (std::uint64_t(at[d]) + part.size[d] > l.size[d])
            throw SpaceException<std::uint64_t>(std::uint64_t(at[d]) + part.size[d], l.size[d]);
    if (std::uint64_t(part.size[0]) * part.size[1] != part.symbols.size() ||
        std::uint64_t(l.size[0]) * l.size[1] != l.symbols.size())
        throw SignalSizeException();
    // In a layer 5 wide, a part placed at column 2, row 1 has its first row written from byte (1 +
    // 0) × 5 + 2 = 7.
    for (unsigned row = 0; row < part.size[1]; ++row)
        std::copy_n(part.symbols.begin() + std::size_t(row) * part.size[0], part.size[0],
                    l.symbols.begin() + (std::size_t(at[1]) + row) * l.size[0] + at[0]);
}

} // namespace Quilto
