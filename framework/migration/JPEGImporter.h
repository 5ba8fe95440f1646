#pragma once

#include "framework/migration/DataImporter.h"

#include <cstdint>

namespace ZARV::Migration {

// Baseline and progressive Huffman-coded JPEG with 8-bit samples, one
// component (gray) or three (YCbCr, delivered as RGB).
class JPEGImporter : public DataImporter {
public:
    // Reads from the stream's position through the end-of-image marker.
    void read(DynamicBuffer& data, Metadata& metadata) override;
};

} // namespace ZARV::Migration
