#pragma once

#include "app/guide/GuideSettings.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilto {

// Where a peg is drawn, in pegs from the lower left corner of its drawing
// (y up, mirrored when the guide is), with the design's own column and row
// numbers: from 1, the first row of the file on top, as pictures of the
// pattern show it; 0 for the rings of a circle.
struct GuidePeg {
    double x, y;
    std::uint8_t symbol;
    unsigned column, row;
};

// A number along an edge at its place in pegs.
struct EdgeNumber {
    double at;
    unsigned number;
};

struct GuideBoard {
    std::string label;
    // The page's heading, in WinAnsi bytes.
    std::string title;
    // The drawing's extent in pegs and its place in the section's drawing.
    double width, height, x, y;
    std::vector<GuidePeg> pegs;
    // Every column and row the board shows.
    std::vector<EdgeNumber> columns, rows;
    // Square boards: the lines between pegs, with the number of the design
    // column or row after them, so that every fifth and tenth can be heavier.
    std::vector<EdgeNumber> verticalLines, horizontalLines;
};

// One layer of one pattern, cut into boards; its drawing is theirs put together.
struct GuideSection {
    std::string name;
    PatternType type;
    ZARV::Tuple<2, unsigned> size;
    double width, height;
    std::vector<GuideBoard> boards;
    // Places of the board grid that hold no bead and get no board: left,
    // bottom, width and height in pegs, as the boards' x, y, width and height.
    std::vector<std::array<double, 4>> emptyPlaces;
};

struct NamedPattern {
    std::string name;
    BeadPattern pattern;
};

// Square layers are cut into boards of at most settings.board pegs a side
// around the beads of the palette, as pack cuts them, boards without a bead
// left out, labelled by a row letter from the top and a column number from
// the left (with the section's number in front when there are several
// sections); hex and circle layers are one board each.
std::vector<GuideSection> layoutSections(std::vector<NamedPattern>& patterns, const Palette& palette,
                                         const GuideSettings& settings);

} // namespace Quilto
