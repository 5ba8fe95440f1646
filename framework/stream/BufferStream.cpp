/*
 * Copies bytes between callers and an in-memory buffer, moving a 32-bit position forward by the
 * amount transferred. Both stream classes share the read and clamp helpers, but only the writing
 * one can change the buffer's size. A failed bounds check throws before any byte is copied or the
 * position moves.
 */
#include "framework/stream/BufferStream.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>

namespace ZARV {

namespace {

void readBuffer(const Buffer& buffer, std::uint32_t& position, void* destination, std::uint64_t count)
{
    if (count > buffer.size() - position)
        throw StreamException("Attempted to read over end of buffer. ");
    if (count == 0)
        return;
    std::memcpy(destination, buffer.constData(position, std::uint32_t(count)), count);
    position += std::uint32_t(count);
}

std::uint32_t clampPosition(std::uint64_t position, std::uint32_t size)
{
    // The minimum is taken in 64 bits before narrowing, so a seek to 0x100000001 lands on the
    // buffer's end instead of wrapping to 1.
    return std::uint32_t(std::min<std::uint64_t>(position, size));
}

} // namespace

void ConstBufferStream::read(void* destination, std::uint64_t count)
{
    readBuffer(buffer, position, destination, count);
}

void ConstBufferStream::seek(std::uint64_t to) { position = clampPosition(to, buffer.size()); }

void BufferStream::read(void* destination, std::uint64_t count) { readBuffer(buffer, position, destination, count); }

void BufferStream::seek(std::uint64_t to) { position = clampPosition(to, buffer.size()); }

void BufferStream::write(const void* source, std::uint64_t count)
{
    const std::uint64_t end = position + count;
    if (end > buffer.size()) {
        if (end > 0xFFFFFFFFu)
            throw BoundException<std::uint64_t>(end, 0xFFFFFFFFu);
        // Growing may move the block, so the data pointer is fetched only afterwards.
        buffer.resize(std::uint32_t(end));
    }
    if (count == 0)
        return;
    std::memcpy(buffer.data(position, std::uint32_t(count)), source, count);
    position = std::uint32_t(end);
}

} // namespace ZARV
