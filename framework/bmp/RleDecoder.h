#pragma once

#include "framework/bmp/Header.h"

#include <cstdint>

namespace ZARV::Bmp {

// Draws RLE8 and RLE4 data: runs of one index, literal runs, end of line,
// delta moves and end of bitmap. Drawing starts at the bottom row, as the
// rows are stored.
class RleDecoder {
public:
    // The header must outlive the decoder.
    explicit RleDecoder(const Header& header) : header(header) {}

    // Draws into RGBA rows, bottom row first; the pixels the data skips keep
    // what out holds.
    void decode(const std::uint8_t* data, std::uint64_t size, std::uint8_t* out) const;

private:
    const Header& header;
};

} // namespace ZARV::Bmp
