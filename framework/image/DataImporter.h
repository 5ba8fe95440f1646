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

    // Takes a picture's rows one at a time as they are decoded, top row
    // first, instead of a buffer holding them all.
    class RowTaker {
    public:
        virtual ~RowTaker() = default;
        // Whether the rows of the picture metadata describes are taken;
        // otherwise the picture is read into the buffer as ever.
        virtual bool takesRows(const Metadata& metadata) = 0;
        // One row laid out as the buffer's would be.
        virtual void take(const std::uint8_t* row) = 0;
    };

    virtual ~DataImporter() = default;
    // Importers that decode rows in order hand them to `taker` where it
    // takes them, leaving the buffer empty; the others ignore it. Not owned.
    virtual void offerRows(RowTaker*) {}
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
