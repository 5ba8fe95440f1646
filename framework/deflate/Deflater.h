#pragma once

#include "framework/deflate/PrefixCode.h"

#include <cstdint>
#include <vector>

namespace ZARV {

class WriteStream;

namespace Deflate {

// Bits least significant first, gathered in a register and handed to the
// stream in large pieces.
class BitWriter {
public:
    explicit BitWriter(WriteStream& stream);

    // At most 32 bits; bits of `value` above `count` must be zero.
    void bits(std::uint32_t value, std::uint32_t count)
    {
        pending |= std::uint64_t(value) << used;
        used += count;
        if (used >= 32) {
            put(std::uint32_t(pending), 4);
            pending >>= 32;
            used -= 32;
        }
    }
    // Pads with zero bits to the next byte boundary.
    void align();
    // Whole bytes; the writer must be aligned.
    void bytes(const std::uint8_t* source, std::uint32_t count);
    // Bits written since the last byte boundary.
    std::uint32_t partialBits() const { return used % 8; }
    // Hands everything to the stream; the writer must be aligned.
    void flush();

private:
    void put(std::uint32_t value, std::uint32_t count);

    WriteStream& stream;
    std::vector<std::uint8_t> out;
    std::uint64_t pending = 0;
    std::uint32_t used = 0;
};

// Writes `count` bytes as stored blocks of at most 65535 bytes each; only
// the last can carry the final flag.
void writeStoredBlocks(BitWriter& bits, const std::uint8_t* bytes, std::uint32_t count, bool final);

// DEFLATE compressor: LZ77 over a 32 KiB window with hash chains and lazy
// matching, and for every block the smallest of stored, fixed and dynamic
// codes. Memory stays fixed however much is written.
class Deflater {
public:
    explicit Deflater(WriteStream& stream);

    void write(const std::uint8_t* bytes, std::uint32_t count);
    // Ends the stream with a final block; nothing may be written after.
    void finish();

private:
    void compress(bool flushing);
    void slide();
    std::uint32_t insert(std::uint32_t at);
    std::uint32_t longestMatch(std::uint32_t at, std::uint32_t candidate, std::uint32_t best,
                               std::uint32_t& distance) const;
    void literal(std::uint8_t byte);
    void match(std::uint32_t length, std::uint32_t distance);
    void endBlock(bool final);
    void writeSymbols(const PrefixCode& literals, const PrefixCode& distances);

    BitWriter bits;
    std::vector<std::uint8_t> window;
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> previous;
    // First unconsumed byte and end of the data in the window.
    std::uint32_t position = 0;
    std::uint32_t end = 0;
    // Stream offset of the window's first byte.
    std::uint64_t windowStart = 0;
    // Lazy matching: the match found at the previous position, if any.
    std::uint32_t previousLength = 0;
    std::uint32_t previousDistance = 0;
    bool literalPending = false;

    // The current block as symbols: a byte (distance 0) or a length - 3
    // with its distance.
    std::vector<std::uint8_t> symbolValues;
    std::vector<std::uint16_t> symbolDistances;
    std::uint32_t symbolCount = 0;
    std::uint64_t blockStart = 0;
    std::uint32_t blockBytes = 0;
    std::vector<std::uint32_t> literalFrequencies;
    std::vector<std::uint32_t> distanceFrequencies;
};

} // namespace Deflate
} // namespace ZARV
