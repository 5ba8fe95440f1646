#pragma once

#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

namespace ZARV {

// Copies bytes from a source to a sink in chunks.
class StreamPump {
public:
    StreamPump(ReadStream* source, WriteStream* sink, std::uint32_t chunk = 8192)
        : source(source), sink(sink), chunk(chunk ? chunk : 1, chunk ? chunk : 1)
    {
    }
    void pump(std::uint64_t count);

    ReadStream* source;
    WriteStream* sink;

private:
    IncrementalBuffer chunk;
};

} // namespace ZARV
