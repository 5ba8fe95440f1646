/*
 * Turns a byte's index in a layer's string into a point on the plane for square, hex and circle
 * layouts. Neighbouring cells are one unit apart along a row, or along the arc of a ring. The enum
 * values index patternTypeNames, so both must keep the same order.
 */
#include "bead/CellGeometry.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

using namespace ZARV;

const char* const patternTypeNames[patternTypeCount] = {"square", "hex", "circle"};

PatternType typeFromName(const std::string& text)
{
    std::uint32_t type = 0;
    while (type < patternTypeCount && text != patternTypeNames[type])
        ++type;
    return PatternType(type);
}

const float hexRowStep = float(std::sqrt(3.0) / 2.0);

bool isHexGap(const Tuple<2, unsigned>& size, std::uint32_t index)
{
    const std::uint64_t row = 2ull * size[0];
    // With width 3 a row has 6 bytes: index 6 (byte 0 of row 1) is a gap and index 7 (byte 1 of
    // row 1) is a cell.
    return (index % row) % 2 != (index / row) % 2;
}

std::uint64_t circleRing(std::uint32_t index)
{
    if (index == 0)
        return 0;
    // Ring q starts after q(q - 1) / 2 groups of six cells, which the square root inverts. Index
    // 18 is in group 2 and gives floor(1.56) + 1 = 2; index 19 is in group 3 and gives 2 + 1 = 3.
    const double ringBelow = std::floor(std::max(0.0, std::sqrt(2.0 * double((index - 1) / 6) + 0.25) - 0.5));
    return std::uint64_t(ringBelow) + 1;
}

std::uint64_t ringStart(std::uint64_t q) { return 3 * q * (q - 1) + 1; }

std::uint64_t angleOrigin(std::uint64_t q) { return q <= 1 ? 1 : ringStart(q - 1); }

float ringRadius(std::uint64_t q) { return float(6 * q) / twoPiSingle; }

namespace {

Point<2, float> circlePosition(std::uint32_t index)
{
    if (index == 0)
        return Point<2, float>(0.0f, 0.0f);
    const std::uint64_t q = circleRing(index);
    const std::uint64_t n = 6 * q;
    const std::uint64_t j = index - angleOrigin(q);
    double angle = 2.0 * pi * double(float(j) / float(n));
    // j may run past n, as in ring 2, where it goes from 6 to 17 with n = 12, so the angle is
    // brought back between -π and π.
    angle -= 2.0 * pi * std::floor((angle + pi) / (2.0 * pi));
    const float radius = ringRadius(q);
    return Point<2, float>(float(std::cos(angle)) * radius, float(std::sin(angle)) * radius);
}

} // namespace

Point<2, float> cellPosition(PatternType type, const Tuple<2, unsigned>& size, std::uint32_t index)
{
    // Only a layer built from inconsistent data has rows without columns.
    if ((type == Square || type == Hex) && size[0] == 0)
        throw UnexpectedValueException("A layer of width 0", "a layer with cells");
    switch (type) {
    case Square: return Point<2, float>(float(index % size[0]), float(index / size[0]));
    case Hex: {
        const std::uint64_t row = 2ull * size[0];
        return Point<2, float>(0.5f * float(index % row), hexRowStep * float(index / row));
    }
    case Circle: return circlePosition(index);
    }
    throw SupportException("Pattern style not supported. ");
}

} // namespace Quilto
