#pragma once

#include "framework/image/DataExporter.h"

namespace ZARV::NetPbm {

// Writes P4 (one 1-bit channel), P5 (one channel) or P6 (three channels) with
// 8- or 16-bit samples; the buffer's last row becomes the file's first.
class Exporter : public Image::DataExporter {
public:
    void write(const Buffer& data, const Image::Metadata& metadata) override;
};

} // namespace ZARV::NetPbm
