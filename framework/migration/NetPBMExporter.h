#pragma once

#include "framework/migration/DataExporter.h"

namespace ZARV::Migration {

// Writes P4 (one 1-bit channel), P5 (one channel) or P6 (three channels) with
// 8- or 16-bit samples; the buffer's last row becomes the file's first.
class NetPBMExporter : public DataExporter {
public:
    void write(const Buffer& data, const Metadata& metadata) override;
};

} // namespace ZARV::Migration
