#pragma once

#include "bead/Palette.h"

#include <bitset>
#include <string>

namespace Quilto {

// Marks in listed the beads of a comma-separated list of symbols (one byte)
// and codes of palette, such as "H01,H05,a"; a defined symbol wins over a code
// of the same text. Blanks around an item and empty items are skipped. False
// when an item names no bead of palette; unknown then holds it.
bool readBeadList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown);

// The beads of palette whose symbols are marked in kept, names included.
Palette keptBeads(const Palette& palette, const std::bitset<256>& kept);

} // namespace Quilto
