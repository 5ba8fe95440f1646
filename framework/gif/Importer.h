#pragma once

#include "framework/image/DataImporter.h"

namespace ZARV::Gif {

// GIF 87a and 89a. The first image of the file, placed on the logical
// screen, as 8-bit RGB; RGBA where a pixel can be transparent: the image
// has a transparent index or leaves part of the screen uncovered, which
// stays transparent. Rows are handed over bottom row first, or top row
// first to a row taker: as they are decoded, or from the whole image's
// indices where it is interlaced.
class Importer : public Image::DataImporter {
public:
    void offerRows(RowTaker* taker) override { rowTaker = taker; }
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    RowTaker* rowTaker = nullptr;
};

} // namespace ZARV::Gif
