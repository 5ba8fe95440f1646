/*
 * Builds skipping, pattern search and relative seeking on top of the basic stream operations. The
 * searches take a byte only when the current candidate position needs it, so the stream stops
 * right behind the pattern, and they advance the candidate by one byte after a mismatch, which
 * finds overlapping occurrences. Running out of input is left to the stream's read, as no search
 * tests for the end.
 */
#include "framework/stream/Stream.h"

#include "framework/stream/Buffer.h"

#include <cstring>
#include <vector>

namespace ZARV {

void ReadStream::skip(std::uint64_t count)
{
    unsigned char byte;
    for (std::uint64_t i = 0; i < count; ++i)
        read(&byte, 1);
}

void ReadStream::skipPast(const void* pattern, std::uint32_t length)
{
    if (length == 0)
        return;
    const auto* wanted = static_cast<const unsigned char*>(pattern);
    // Ring of the last `length` bytes; `start` is where the candidate begins.
    std::vector<unsigned char> ring(length);
    std::uint32_t start = 0, have = 0;
    for (;;) {
        while (have < length) {
            read(&ring[(start + have) % length], 1);
            ++have;
        }
        std::uint32_t i = 0;
        while (i < length && ring[(start + i) % length] == wanted[i])
            ++i;
        if (i == length)
            return;
        // Drops just the first byte of the candidate. Searching aab in aaab, the ring holds aaa,
        // gives up one a, reads b and matches.
        start = (start + 1) % length;
        --have;
    }
}

char readByte(ReadStream& stream)
{
    char byte;
    stream.read(&byte, 1);
    return byte;
}

std::uint64_t readUntil(ReadStream& stream, void* destination, std::uint64_t capacity, const void* pattern,
                        std::uint32_t length)
{
    auto* out = static_cast<unsigned char*>(destination);
    const auto* wanted = static_cast<const unsigned char*>(pattern);
    std::uint64_t count = 0, candidate = 0;
    while (count < capacity) {
        // The candidate occurrence ends at candidate + length: read no further.
        std::uint64_t end = candidate + length;
        if (end > capacity)
            end = capacity;
        if (end > count) {
            stream.read(out + count, end - count);
            count = end;
        }
        // An empty pattern matches at once; otherwise capacity cut the last candidate short. With
        // capacity 10 and a 4-byte pattern, candidate 7 has 3 bytes left, so 10 is returned
        // without a match.
        if (length == 0 || count - candidate < length)
            return count;
        if (std::memcmp(out + candidate, wanted, length) == 0)
            return count;
        ++candidate;
    }
    return count;
}

void readUntil(ReadStream& stream, DynamicBuffer& buffer, const void* pattern, std::uint32_t length)
{
    const auto* wanted = static_cast<const unsigned char*>(pattern);
    buffer.setSize(length);
    std::uint32_t candidate = 0, read = 0;
    for (;;) {
        buffer.resize(candidate + length);
        // The whole pattern length on the first pass, one byte on each later pass.
        const std::uint32_t missing = candidate + length - read;
        if (missing > 0) {
            stream.read(buffer.data(read, missing), missing);
            read += missing;
        }
        if (std::memcmp(buffer.constData(candidate), wanted, length) == 0)
            return;
        ++candidate;
    }
}

void seekFrom(RandomStream& stream, std::uint64_t offset, std::uint32_t origin)
{
    switch (origin) {
    case Begin: stream.seek(offset); break;
    case End: {
        const std::uint64_t size = stream.size();
        stream.seek(offset > size ? 0 : size - offset);
        break;
    }
    case Forward: {
        const std::uint64_t size = stream.size(), at = stream.tell();
        // Comparing with size - at avoids overflow in at + offset; if at lies beyond size the
        // difference wraps, but the second test still picks size. Size 100, position 90 and offset
        // 20 stop at 100.
        stream.seek(offset > size - at || at > size ? size : at + offset);
        break;
    }
    case Backward: {
        const std::uint64_t at = stream.tell();
        stream.seek(offset > at ? 0 : at - offset);
        break;
    }
    default: break;
    }
}

} // namespace ZARV
