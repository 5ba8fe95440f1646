#pragma once

#include "bead/BeadPattern.h"
#include "framework/core/Signal.h"
#include "framework/core/Tuple.h"

#include <functional>

namespace Quilto {

// Maps a picture onto the cells of a pegboard layer by area. The cells' pitch
// squares (one pitch around each cell centre) cover the picture, which is
// centred on the board and never enlarged; a cell takes the mean colour of
// the pixels under its square. At one pixel per pitch, or a whole number of
// pixels, the pixel edges meet the square cells' edges, so pixel art maps
// exactly.
class SharpSampler {
public:
    using Transparency = std::function<bool(const unsigned char* pixel)>;

    // picture: (channels, width, height) with at least three channels, stored
    // rows bottom-up; pattern: the board, whose layer 0 is sampled.
    SharpSampler(const ZARV::Signal<3, unsigned char>& picture, const BeadPattern& pattern, Transparency transparent);

    // The mean colour of the opaque pixels under the square around a cell
    // centre; false when most of the square is transparent or off the picture.
    bool cellColor(const ZARV::Point<2, float>& centre, ZARV::Vector<3, unsigned char>& color) const;

    // Square boards, for dithering: the mean colours of all pixels, opaque or
    // not, under the cells whose centres lie on the picture, as a picture
    // whose last stored row is the top row of cells; first is the column and
    // row of its top-left cell.
    ZARV::Signal<3, unsigned char> coveredCells(ZARV::Tuple<2, unsigned>& first) const;

    // Replaces the pattern's layers by one empty square layer of board size
    // with the layer 0 it had put on it at first, then empties the cells that
    // cellColor leaves empty.
    void placeOnBoard(BeadPattern& pattern, const ZARV::Tuple<2, unsigned>& first) const;

private:
    // Sums the pixels under the square around centre, weighted by the area
    // they share with it; returns the weight of the pixels counted.
    double sum(const ZARV::Point<2, float>& centre, bool skipTransparent, double total[3]) const;

    const ZARV::Signal<3, unsigned char>& picture;
    Transparency transparent;
    unsigned width, height;
    ZARV::Tuple<2, unsigned> board;
    // Pixels per pitch, and the pattern-space position of the picture's top-left corner.
    double scale = 1.0;
    double left = 0.0, top = 0.0;
};

} // namespace Quilto
