#pragma once

#include "framework/migration/DataImporter.h"
#include "framework/migration/Inflater.h"
#include "framework/stream/Crc32.h"

namespace ZARV::Migration {

// Non-interlaced PNG with 8-bit or 16-bit samples, or 8-bit palette indices
// delivered as RGB. Rows are handed over bottom row first.
class PNGImporter : public DataImporter {
public:
    void read(DynamicBuffer& data, Metadata& metadata) override;

private:
    Inflater inflater;
    Crc32 crc;
};

} // namespace ZARV::Migration
