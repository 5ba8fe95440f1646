#pragma once

#include "framework/image/Metadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

namespace ZARV::Image {

// Reads one image (or other data) from an associated stream into a buffer and its metadata.
class DataImporter {
public:
    virtual ~DataImporter() = default;
    // The stream is not owned.
    virtual void attach(ReadStream& stream) { source = &stream; }
    virtual void detach() { source = nullptr; }
    // Reads from the stream's current position; sizes and fills data as metadata describes.
    virtual void read(DynamicBuffer& data, Metadata& metadata) = 0;

protected:
    // The associated stream; Migration::StreamException when there is none.
    ReadStream& input() const;

private:
    ReadStream* source = nullptr;
};

// An importer that can read the header and the pixels in two steps.
class DataImporterSeparate : public DataImporter {
public:
    virtual void readMeta(Metadata& metadata) = 0;
    // Reads the data described by the header read before into data.
    virtual void readData(DynamicBuffer& data) = 0;
};

} // namespace ZARV::Image
