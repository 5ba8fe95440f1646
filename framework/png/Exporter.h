#pragma once

#include "framework/image/DataExporter.h"
#include "framework/stream/Crc32.h"

namespace ZARV::Png {

// Writes gray, RGB and RGBA images as PNG: filtered rows, compressed, the
// buffer's last row first.
class Exporter : public Image::DataExporter {
public:
    void write(const Buffer& data, const Image::Metadata& metadata) override;

    // Writes one chunk of the given type to the stream.
    void writeChunk(const char* type, const Buffer& content);

private:
    Crc32 crc;
};

} // namespace ZARV::Png
