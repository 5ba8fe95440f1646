#pragma once

#include "framework/bmp/Header.h"

#include <cstdint>
#include <vector>

namespace ZARV::Bmp {

// Draws RLE8 and RLE4 data: runs of one index, literal runs, end of line,
// delta moves and end of bitmap. The data draws the bottom row first, so
// that a picture handed over top row first would need all of it decoded;
// instead the whole data is walked once for its faults and for where each
// row's drawing begins, and each row is then drawn on its own.
class RleDecoder {
public:
    // Raises the data's first fault. The header and the data must outlive
    // the decoder.
    RleDecoder(const Header& header, const std::uint8_t* data, std::uint64_t size);

    // Draws stored row y (0 at the bottom) into an RGBA row; the pixels the
    // data skips keep what the row holds.
    void drawRow(std::uint32_t y, std::uint8_t* row) const;

private:
    // Where the drawing of a row begins: the code and the column.
    struct Start {
        std::uint64_t at = 0;
        std::uint64_t x = 0;
        // Rows that the data moves past have none.
        bool reached = false;
    };

    // From `from` in row y: draws that row into `row` up to the data's next
    // move to another row; or, with `notes` instead, walks to the end of
    // bitmap checking every pixel and noting each row's start there.
    void walk(Start from, std::uint64_t y, std::uint8_t* row, std::vector<Start>* notes) const;

    const Header& header;
    const std::uint8_t* data;
    std::uint64_t size;
    std::vector<Start> starts;
};

} // namespace ZARV::Bmp
