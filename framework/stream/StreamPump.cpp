/*
 * Copies an exact number of bytes through one reused buffer, whole chunks first and then the rest:
 * with 8192-byte chunks, 20000 bytes go as 8192, 8192 and 3616.
 */
#include "framework/stream/StreamPump.h"

#include "framework/core/Exception.h"

namespace ZARV {

void StreamPump::pump(std::uint64_t count)
{
    // Both ends are public and can change between calls, so they are tested before a byte moves.
    if (!source)
        throw UninitializedException("Stream pump source");
    if (!sink)
        throw UninitializedException("Stream pump sink");
    const std::uint32_t step = chunk.size();
    for (; count >= step; count -= step) {
        source->read(chunk.data(), step);
        sink->write(chunk.constData(), step);
    }
    if (count > 0) {
        source->read(chunk.data(), count);
        sink->write(chunk.constData(), count);
    }
}

} // namespace ZARV
