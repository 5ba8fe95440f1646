#pragma once

#include "framework/image/Metadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <functional>

namespace ZARV::Image {

// Reads one image (or other data) from an associated stream into a buffer and its metadata.
class DataImporter {
public:
    // By how many halvings (0 to 3) a picture may be shrunk while it is
    // decoded, asked with its stored size and the orientation known so far
    // (1 when none).
    using ReductionChoice =
        std::function<std::uint32_t(std::uint32_t width, std::uint32_t height, std::uint32_t orientation)>;

    virtual ~DataImporter() = default;
    // Importers that can decode at 1/2, 1/4 or 1/8 scale ask `choice` once
    // they know the size and record what they did under reductionKey; the
    // others decode at full size.
    virtual void offerReduction(ReductionChoice) {}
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
