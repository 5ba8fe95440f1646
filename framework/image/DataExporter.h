#pragma once

#include "framework/image/Metadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <functional>

namespace ZARV::Image {

// Writes one image described by its metadata to a stream.
class DataExporter {
public:
    virtual ~DataExporter() = default;
    virtual void write(const Buffer& data, const Metadata& metadata) = 0;
    // The image row by row, so that it is never held whole: rows(y) gives row
    // y, read before the next call, from the last row to the first. Only for
    // an exporter whose writesRows() holds; others refuse.
    virtual bool writesRows() const { return false; }
    virtual void writeRows(const Metadata& metadata, const std::function<const std::uint8_t*(std::uint32_t y)>& rows);

    // Set and cleared by the caller around each write; not owned.
    WriteStream* stream = nullptr;

protected:
    // The stream set by the caller; Migration::StreamException when there is none.
    WriteStream& output() const;
};

} // namespace ZARV::Image
