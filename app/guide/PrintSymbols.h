#pragma once

#include "app/guide/ShoppingList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilto {

// The glyphs a guide prints for its colours: no two that are mistaken for
// each other in small print (0 and O, 1 and I, 5 and S, 8 and B, U, V and Y),
// no accents, dots, dashes or brackets. Digits, then capitals, then shapes.
const std::string& printGlyphs();

// The label of each symbol as the guide prints it: one glyph of the set per
// colour, the most used colour first, then two glyphs, a capital and a digit
// or capital, once the set is used up. With palette symbols, each symbol as it is.
class PrintSymbols {
public:
    PrintSymbols() = default;
    PrintSymbols(const std::vector<ShoppingList::Entry>& mostUsedFirst, bool paletteSymbols);

    const std::string& operator[](std::uint8_t symbol) const { return labels[symbol]; }

private:
    std::array<std::string, 256> labels;
};

} // namespace Quilto
