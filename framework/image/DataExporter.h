#pragma once

#include "framework/image/Metadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

namespace ZARV::Image {

// Writes one image described by its metadata to a stream.
class DataExporter {
public:
    virtual ~DataExporter() = default;
    virtual void write(const Buffer& data, const Metadata& metadata) = 0;

    // Set and cleared by the caller around each write; not owned.
    WriteStream* stream = nullptr;

protected:
    // The stream set by the caller; Migration::StreamException when there is none.
    WriteStream& output() const;
};

} // namespace ZARV::Image
