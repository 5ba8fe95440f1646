#pragma once

#include "framework/migration/DataExporter.h"
#include "framework/stream/Crc32.h"

namespace ZARV::Migration {

// Writes gray, RGB and RGBA images as PNG: filtered rows, compressed, the
// buffer's last row first.
class PNGExporter : public DataExporter {
public:
    void write(const Buffer& data, const Metadata& metadata) override;

private:
    void writeChunk(const char* type, const Buffer& content);

    Crc32 crc;
};

} // namespace ZARV::Migration
