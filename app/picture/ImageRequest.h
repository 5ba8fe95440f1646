#pragma once

#include "framework/image/DataImporter.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

#include <string>

namespace Quilto {

// What loadImage fills. The format name chooses the importer by its extension;
// for a file without one, an empty name lets the content decide.
struct ImageRequest {
    std::string format;
    // Offered to importers that can shrink the picture while decoding it.
    ZARV::Image::DataImporter::ReductionChoice reduction;
    // Offered to importers that can hand over rows as they decode them.
    ZARV::Image::DataImporter::RowTaker* rows = nullptr;
    ZARV::Image::ImageMetadata metadata;
    ZARV::IncrementalBuffer data;
};

} // namespace Quilto
