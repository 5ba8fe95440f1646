#pragma once

#include "app/guide/GuideLayout.h"

#include <string>
#include <vector>

namespace Quilto {

// One sheet of a board printed at true size over several: its part of the
// board as a board of its own, where it goes, and which of its edges are cut
// (each cut column or row is on both sheets, to tape them over each other).
struct BoardSheet {
    GuideBoard part;
    // Such as "top right"; empty for a board on one sheet.
    std::string place;
    bool cutLeft = false, cutRight = false, cutTop = false, cutBottom = false;
};

// The board cut into sheets of at most across × down pegs, row by row from
// the top left, neighbours sharing one column or row; one sheet where it fits.
std::vector<BoardSheet> boardSheets(const GuideBoard& board, unsigned across, unsigned down);

} // namespace Quilto
