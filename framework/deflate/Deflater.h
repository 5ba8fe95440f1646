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
    void bits(uint32_t value, uint32_t count) {
        pending |= uint64_t(value) << used;
        used += count;
        if (used >= 32) {
            put(uint32_t(pending), 4);
            pending >>= 32;
            used -= 32;
        }
    }
    // Pads with zero bits to the next byte boundary.
    void align();
    // Whole bytes; the writer must be aligned.
    void bytes(const uint8_t* source, uint32_t count);
    // Bits written since the last byte boundary.
    uint32_t partialBits() const { return used % 8; }
    // Hands everything to the stream; the writer must be aligned.
    void flush();

private:
    void put(uint32_t value, uint32_t count);

    WriteStream& stream;
    std::vector<uint8_t> out;
    uint64_t pending = 0;
    uint32_t used = 0;
};

// Writes `count` bytes as stored blocks of at most 65535 bytes each; only
// the last can carry the final flag.
void writeStoredBlocks(BitWriter& bits, const uint8_t* bytes, uint32_t count, bool final);

// Gives `code` lengths of an optimal prefix code for `frequencies` (one per
// symbol, 0 for unused symbols) with no length above `limit`, and the
// canonical codes. A single used symbol gets length 1.
void buildLimitedCode(PrefixCode& code, const uint32_t* frequencies, uint32_t limit);

// DEFLATE compressor: LZ77 over a 32 KiB window with hash chains and lazy
// matching, and for every block the smallest of stored, fixed and dynamic
// codes. Memory stays fixed however much is written.
class Deflater {
public:
    explicit Deflater(WriteStream& stream);

    void write(const uint8_t* bytes, uint32_t count);
    // Ends the stream with a final block; nothing may be written after.
    void finish();

private:
    void compress(bool flushing);
    void slide();
    uint32_t insert(uint32_t at);
    uint32_t longestMatch(uint32_t at, uint32_t candidate, uint32_t best, uint32_t& distance) const;
    void literal(uint8_t byte);
    void match(uint32_t length, uint32_t distance);
    void endBlock(bool final);
    void writeSymbols(const PrefixCode& literals, const PrefixCode& distances);

    BitWriter bits;
    std::vector<uint8_t> window;
    std::vector<uint16_t> head;
    std::vector<uint16_t> previous;
    // First unconsumed byte and end of the data in the window.
    uint32_t position = 0;
    uint32_t end = 0;
    // Stream offset of the window's first byte.
    uint64_t windowStart = 0;
    // Lazy matching: the match found at the previous position, if any.
    uint32_t previousLength = 0;
    uint32_t previousDistance = 0;
    bool literalPending = false;

    // The current block as symbols: a byte (distance 0) or a length - 3
    // with its distance.
    std::vector<uint8_t> symbolValues;
    std::vector<uint16_t> symbolDistances;
    uint32_t symbolCount = 0;
    uint64_t blockStart = 0;
    uint32_t blockBytes = 0;
    std::vector<uint32_t> literalFrequencies;
    std::vector<uint32_t> distanceFrequencies;
};

} // namespace Deflate
} // namespace ZARV
