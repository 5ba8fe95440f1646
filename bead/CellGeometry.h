#pragma once

#include "framework/core/Tuple.h"

#include <cstdint>
#include <string>

namespace Quilto {

// Any other value (typeFromName gives 3 for an unknown name) is unsupported.
enum PatternType : std::uint32_t { Square = 0, Hex = 1, Circle = 2 };

constexpr std::uint32_t patternTypeCount = 3;
extern const char* const patternTypeNames[patternTypeCount];

// The index of the type called text, or 3 for no type.
PatternType typeFromName(const std::string& text);

struct PatternLayer {
    std::string symbols;
    ZARV::Tuple<2, unsigned> size;
};

// Position of the cell stored at index in a layer of the given type and size.
ZARV::Point<2, float> cellPosition(PatternType type, const ZARV::Tuple<2, unsigned>& size, std::uint32_t index);

constexpr double pi = 3.14159265358979323846;
// 2π in single precision, as the circles' radii are reckoned.
constexpr float twoPiSingle = 6.2831855f;
// Distance between hex rows.
extern const float hexRowStep;

// Whether the byte at index of a hex layer is a gap: rows alternate which
// bytes hold cells.
bool isHexGap(const ZARV::Tuple<2, unsigned>& size, std::uint32_t index);

// Circle layers: ring q holds 6q cells around the centre, from index 3q(q - 1) + 1 on.
std::uint64_t circleRing(std::uint32_t index);
std::uint64_t ringStart(std::uint64_t q);
// Where the previous ring starts, so the first cell of a ring from the
// second on does not sit at angle 0.
std::uint64_t angleOrigin(std::uint64_t q);
float ringRadius(std::uint64_t q);

} // namespace Quilto
