#pragma once

#include "framework/stream/Buffer.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ZARV {

class ReadStream;
class RandomReadStream;

namespace Deflate {

// Bits of a byte stream, least significant first, gathered in a 64-bit
// buffer. A stream that can seek is read in large pieces and, at finish(),
// set back to right after the last byte used; any other stream is read a
// byte at a time, only when a bit is needed, so that it never goes further.
class BitReader {
public:
    BitReader(ReadStream& stream, IncrementalBuffer& piece);

    // Tops the buffer up to at least 56 bits while the read input lasts.
    void refill()
    {
        if (end - next >= 8) {
            refillWord(hold, count, next);
        } else {
            refillSlowly();
        }
    }
    std::uint64_t peek() const { return hold; }
    std::uint32_t available() const { return count; }
    // At most available() bits.
    void drop(std::uint32_t bits)
    {
        hold >>= bits;
        count -= bits;
    }

    std::uint32_t bit() { return bits(1); }
    // `count` bits (at most 32), the first bit read in bit 0. Reading past
    // the end of the stream fails as the stream fails.
    std::uint32_t bits(std::uint32_t wanted)
    {
        while (count < wanted) {
            pullByte();
        }
        const std::uint32_t value = std::uint32_t(hold & ((std::uint64_t(1) << wanted) - 1));
        drop(wanted);
        return value;
    }
    // Drops the unused bits of the current byte.
    void align() { drop(count % 8); }
    // After align(): the next `length` bytes.
    void copyBytes(std::uint8_t* target, std::uint32_t length);
    void finish();

    // The eight bytes at `next`, the first in the low byte.
    static std::uint64_t word(const std::uint8_t* next)
    {
        std::uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, next, 8);
        } else {
            for (std::uint32_t i = 0; i < 8; ++i) {
                word |= std::uint64_t(next[i]) << (8 * i);
            }
        }
        return word;
    }

    // With eight bytes at `next`: tops `hold` up to at least 56 bits. The
    // bits above `count` are left zero, as the byte-wise reads add theirs.
    static void refillWord(std::uint64_t& hold, std::uint32_t& count, const std::uint8_t*& next)
    {
        hold |= word(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
        hold &= (std::uint64_t(1) << count) - 1;
    }

private:
    friend class LocalBits;

    void refillSlowly();
    bool nextPiece();
    void pullByte();

    ReadStream& stream;
    RandomReadStream* random;
    IncrementalBuffer& piece;
    std::uint64_t remaining = 0;
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    std::uint64_t hold = 0;
    std::uint32_t count = 0;
};

} // namespace Deflate
} // namespace ZARV
