#pragma once

#include "bead/Palette.h"

#include <bitset>
#include <string>
#include <vector>

namespace Quilto {

// Marks in listed the beads of a comma-separated list of symbols (one byte)
// and codes of palette, such as "H01,H05,a"; a defined symbol wins over a code
// of the same text, and a code of the same letters wins over one in another
// letter case. Blanks around an item and empty items are skipped. False
// when an item names no bead of palette; unknown then holds it.
bool readBeadList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown);

// Marks in listed the beads of palette whose finish is in a comma-separated
// list of finish names, in any letter case, or "all". False for a word that
// is neither; unknown then holds it.
bool readFinishList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown);

// The codes of palette that a code written another way means: the same
// letters and number ("H07" for "H7"), in byte order of their symbols, each once.
std::vector<std::string> nearCodes(const Palette& palette, const std::string& code);

// The beads of palette whose symbols are marked in kept, names, finishes and
// the range's statements included.
Palette keptBeads(const Palette& palette, const std::bitset<256>& kept);

} // namespace Quilto
