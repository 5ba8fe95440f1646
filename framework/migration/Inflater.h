#pragma once

#include "framework/migration/HuffmanTree.h"

#include <cstdint>

namespace ZARV {

class ReadStream;
class IncrementalBuffer;

namespace Migration {

// Bits of a byte stream, least significant first, one byte read at a time
// so that the stream stands right after the last byte used.
class BitReader {
public:
    explicit BitReader(ReadStream& stream) : stream(stream) {}

    uint32_t bit();
    // `count` bits (at most 32), the first bit read in bit 0.
    uint32_t bits(uint32_t count);
    // Drops the unused bits of the current byte.
    void align() { left = 0; }

private:
    ReadStream& stream;
    uint8_t current = 0;
    uint32_t left = 0;
};

// DEFLATE decoder. The whole output is the history window.
class Inflater {
public:
    static constexpr uint32_t NO_LIMIT = 0xFFFFFFFF;

    Inflater();

    // Decodes one DEFLATE stream from the stream's position, appending to
    // `output`. Returns false, leaving the rest unread, as soon as the output
    // grows past `limit` bytes, so that a caller who knows the size to expect
    // need not let hostile data inflate without bound.
    bool inflate(ReadStream& stream, IncrementalBuffer& output, uint32_t limit = NO_LIMIT);

private:
    // Returns false when the block has no distance tree.
    bool readDynamicTrees(BitReader& bits);
    // `previous` carries the last length from one list into the next.
    void readCodeLengths(BitReader& bits, uint32_t count, uint32_t& previous);
    // Without a distance tree, distances are the fixed 5-bit codes.
    bool inflateBlock(BitReader& bits, IncrementalBuffer& output, uint32_t start, uint32_t limit,
                      const HuffmanTree& literals, const HuffmanTree* distances);

    HuffmanCode lengths;
    HuffmanTree fixedLiterals;
    HuffmanTree codeLengthTree;
    HuffmanTree literalTree;
    HuffmanTree distanceTree;
};

} // namespace Migration
} // namespace ZARV
