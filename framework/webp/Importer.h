#pragma once

#include "framework/image/DataImporter.h"

namespace ZARV::Webp {

// WebP files, simple (one lossy or lossless bitstream) or extended: a lossy
// picture with its alpha chunk, a lossless one, or the first frame of an
// animation on its canvas (transparent where the frame leaves it). Pixels
// are 8-bit RGBA where the file can carry alpha, RGB otherwise, rows bottom
// row first; an EXIF orientation is passed on as metadata.
class Importer : public Image::DataImporter {
public:
    // Rows are handed over as they are decoded.
    void offerRows(RowTaker* taker) override { rowTaker = taker; }
    // Reads the file from the stream's position to the end of its RIFF size.
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    RowTaker* rowTaker = nullptr;
};

} // namespace ZARV::Webp
