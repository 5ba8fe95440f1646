#pragma once

#include "framework/image/DataImporter.h"

#include <cstdint>
#include <utility>

namespace ZARV::Jpeg {

// Baseline, extended sequential and progressive Huffman-coded JPEG with
// 8-bit samples, one component (gray) or three (YCbCr, or RGB by Adobe's
// marker; delivered as RGB). An EXIF orientation is passed on as metadata.
class Importer : public Image::DataImporter {
public:
    // Reads from the stream's position through the end-of-image marker.
    void read(DynamicBuffer& data, Image::Metadata& metadata) override;
    // Asked at each frame header.
    void offerReduction(ReductionChoice choice) override { reductionChoice = std::move(choice); }

    // Decodes by the simple forms the fast paths are checked against: bytes
    // read one at a time, a bit-at-a-time Huffman walk, the full inverse DCT.
    // For tests.
    void useReferencePaths(bool on) { reference = on; }

private:
    bool reference = false;
    ReductionChoice reductionChoice;
};

} // namespace ZARV::Jpeg
