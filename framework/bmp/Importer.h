#pragma once

#include "framework/image/DataImporter.h"

namespace ZARV::Bmp {

// BMP pictures of the OS/2 1.x, Windows 3, V4 and V5 headers: 1-, 4- and
// 8-bit palettes, RLE8 and RLE4, 16 and 32 bits by bit fields, 24 bits.
// Handed over as 8-bit RGB, or RGBA where the bit fields have alpha or RLE
// leaves pixels out (those are transparent); bottom row first, as stored,
// or top row first to a row taker, whatever order the file keeps.
class Importer : public Image::DataImporter {
public:
    void offerRows(RowTaker* taker) override { rowTaker = taker; }
    // The stream must know its size: every offset is checked against it.
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    RowTaker* rowTaker = nullptr;
};

} // namespace ZARV::Bmp
