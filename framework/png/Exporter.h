#pragma once

#include "framework/image/DataExporter.h"
#include "framework/stream/Crc32.h"

namespace ZARV::Png {

// Writes gray, RGB and RGBA images as PNG: filtered rows, compressed, the
// buffer's last row first.
class Exporter : public Image::DataExporter {
public:
    void write(const Buffer& data, const Image::Metadata& metadata) override;
    bool writesRows() const override { return true; }
    void writeRows(const Image::Metadata& metadata,
                   const std::function<const std::uint8_t*(std::uint32_t y)>& rows) override;

    // Writes one chunk of the given type to the stream.
    void writeChunk(const char* type, const Buffer& content);

private:
    Crc32 crc;
};

} // namespace ZARV::Png
