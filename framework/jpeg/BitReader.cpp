#include "framework/jpeg/BitReader.h"

#include "framework/core/Exception.h"
#include "framework/jpeg/Marker.h"
#include "framework/stream/SourceWindow.h"

namespace ZARV::Jpeg {

void BitReader::fillFromWindow()
{
    const std::uint64_t end = window->size();
    if (next >= end)
        return;
    const std::uint8_t* bytes;
    // At least LOOKAHEAD bytes or all up to the end: more than a refill takes.
    const std::uint64_t resident = window->span(next, bytes);
    spanBytes = bytes;
    spanFirst = next;
    spanCount = resident;
    Buffered state = take();
    if (takeWhole(state)) {
        put(state);
        return;
    }
    std::uint64_t at = 0;
    while (count <= 56 && at < resident) {
        const std::uint8_t byte = bytes[at];
        if (byte == Marker::PREFIX) {
            // A marker, or a byte the stream has not got: left to byteBit().
            if (at + 1 >= resident || bytes[at + 1] != Marker::STUFFING)
                break;
            at += 2;
        } else {
            at += 1;
        }
        buffer |= std::uint64_t(byte) << (56 - count);
        count += 8;
    }
    next += at;
}

void BitReader::acquire()
{
    if (!window || ahead)
        return;
    ahead = true;
    next = window->tell();
    count = remaining;
    // With nothing remaining the shift would be by 64, which is undefined, hence the separate 0.
    buffer = remaining ? std::uint64_t(current & ((1u << remaining) - 1)) << (64 - remaining) : 0;
    remaining = 0;
}

void BitReader::release()
{
    if (!ahead)
        return;
    // Below the rest of a partly used byte lie whole bytes fetched ahead; a
    // 0xFF among them came with its stuffed 0x00.
    const std::uint32_t partial = count % 8;
    std::uint64_t back = 0;
    for (std::uint32_t shift = 64 - partial; shift >= 8 && shift - 8 >= 64 - count; shift -= 8)
        back += ((buffer >> (shift - 8)) & 0xFF) == Marker::PREFIX ? 2 : 1;
    window->seek(next - back);
    remaining = partial;
    current = partial ? std::uint8_t(buffer >> (64 - partial)) : 0;
    buffer = 0;
    count = 0;
    // The window may move its buffer once others read from it.
    spanCount = 0;
    ahead = false;
}

void BitReader::discard()
{
    release();
    // After release() only the bits of the partly used byte are left, so this drops those and no
    // whole byte.
    remaining = 0;
    acquire();
}

std::uint32_t BitReader::byteBit()
{
    if (remaining == 0) {
        source->read(&current, 1);
        remaining = 8;
    }
    --remaining;
    return (current >> remaining) & 1;
}

std::uint32_t BitReader::slowBit()
{
    release();
    return byteBit();
}

std::uint32_t BitReader::slowReceive(std::uint32_t n)
{
    if (n > 32)
        throw BoundException<unsigned int>(n, 32);
    release();
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        value = (value << 1) | byteBit();
    return value;
}

} // namespace ZARV::Jpeg
