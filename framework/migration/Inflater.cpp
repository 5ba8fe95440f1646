/*
 * Inflates a deflate stream into a growing buffer, block by block until one is marked as the last.
 * Stored blocks are copied from the stream; the others go through inflateBlock, either with the
 * fixed literal tree made by the constructor or with trees that readDynamicTrees builds from the
 * block's head. Those trees and the list of lengths are members that each dynamic block
 * overwrites, so one Inflater can serve only one call at a time. Malformed data throws, while
 * passing the size limit returns false.
 */
#include "framework/migration/Inflater.h"

#include "framework/core/Exception.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Migration {

namespace {

constexpr uint32_t END_OF_BLOCK = 256;
constexpr uint32_t LAST_LENGTH_SYMBOL = 285;
constexpr uint32_t LAST_DISTANCE_SYMBOL = 29;
constexpr uint32_t LITERAL_SYMBOLS = 288;
constexpr uint32_t CODE_LENGTH_SYMBOLS = 19;
// Code lengths arrive in this order, and the symbols at its end that are not sent keep length 0.
constexpr uint32_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                             11, 4, 12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void fail(const char* detail) { throw FormatException("deflate", detail); }

void buildTree(HuffmanTree& tree, const HuffmanCode& code) {
    if (!tree.build(code)) {
        fail("Over-subscribed code lengths. ");
    }
}

// Appends `count` bytes; the 32-bit size of the buffer must not wrap.
uint8_t* extend(IncrementalBuffer& output, uint32_t count) {
    if (uint64_t(output.size()) + count > 0xFFFFFFFFu) {
        fail("Inflated data exceeds the largest buffer. ");
    }
    return output.grow(count);
}

uint32_t decodeLength(BitReader& bits, uint32_t symbol) {
    // The last symbol carries no extra bits, so the formula below does not hold for it.
    if (symbol == LAST_LENGTH_SYMBOL) {
        return 258;
    }
    if (symbol <= 264) {
        return symbol - 254;
    }
    uint32_t t = symbol - 261;
    // Groups of four symbols share a count of extra bits: 265 gives t = 4, so 4 * 2 + one bit + 3,
    // which is 11 or 12.
    return ((t % 4) + 4) * (1u << (t / 4)) + bits.bits(t / 4) + 3;
}

uint32_t decodeDistance(BitReader& bits, uint32_t symbol) {
    if (symbol <= 3) {
        return symbol + 1;
    }
    uint32_t u = symbol - 2;
    // Pairs of symbols share a count of extra bits: 4 gives u = 2, so 2 * 2 + one bit + 1, which
    // is 5 or 6.
    return ((u % 2) + 2) * (1u << (u / 2)) + bits.bits(u / 2) + 1;
}

} // namespace

uint32_t BitReader::bit() {
    if (left == 0) {
        // Bytes are fetched one at a time and only when needed, so the stream never stands beyond
        // the byte in use.
        stream.read(&current, 1);
        left = 8;
    }
    uint32_t value = current & 1;
    current >>= 1;
    --left;
    return value;
}

uint32_t BitReader::bits(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The first bit read is the lowest one: bits 1, 0, 1, 1 make 13.
        value |= bit() << i;
    }
    return value;
}

Inflater::Inflater() {
    HuffmanCode fixed(LITERAL_SYMBOLS);
    for (uint32_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
        // These lengths fill the code space exactly, so the build below cannot fail. Symbols 286
        // and 287 get codes too, but inflateBlock rejects them.
        fixed.entries[symbol].length = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    fixed.assignCodes();
    fixedLiterals.build(fixed);
}

bool Inflater::inflate(ReadStream& stream, IncrementalBuffer& output, uint32_t limit) {
    BitReader bits(stream);
    // Bytes already in the buffer count neither toward the limit nor as a source for back
    // references.
    const uint32_t start = output.size();
    bool final = false;
    while (!final) {
        final = bits.bit() == 1;
        switch (bits.bits(2)) {
        case 0: {
            bits.align();
            uint32_t length = bits.bits(16);
            uint32_t complement = bits.bits(16);
            if ((length ^ complement) != 0xFFFF) {
                fail("Missmatching length and length complement in no compression block. ");
            }
            // The two 16-bit fields end on a byte boundary, so no bits are pending and the data
            // can be taken straight from the stream.
            stream.read(extend(output, length), length);
            break;
        }
        case 1:
            if (!inflateBlock(bits, output, start, limit, fixedLiterals, nullptr)) {
                return false;
            }
            break;
        case 2: {
            bool distances = readDynamicTrees(bits);
            if (!inflateBlock(bits, output, start, limit, literalTree, distances ? &distanceTree : nullptr)) {
                return false;
            }
            break;
        }
        default:
            fail("Reserved block type detected. ");
        }
        // A stored block is added whole before this test, so the output may be past the limit when
        // false is returned.
        if (output.size() - start > limit) {
            return false;
        }
    }
    return true;
}

bool Inflater::readDynamicTrees(BitReader& bits) {
    uint32_t literalCount = bits.bits(5) + 257;
    uint32_t distanceCount = bits.bits(5) + 1;
    uint32_t codeLengthCount = bits.bits(4) + 4;

    lengths.entries.assign(CODE_LENGTH_SYMBOLS, HuffmanCode::Entry());
    for (uint32_t i = 0; i < codeLengthCount; ++i) {
        lengths.entries[CODE_LENGTH_ORDER[i]].length = bits.bits(3);
    }
    lengths.assignCodes();
    buildTree(codeLengthTree, lengths);

    uint32_t previous = 0;
    readCodeLengths(bits, literalCount, previous);
    // This tree must be built before the next call, which clears the lengths it is made from.
    buildTree(literalTree, lengths);
    readCodeLengths(bits, distanceCount, previous);
    if (distanceCount == 1 && lengths.entries[0].length == 0) {
        return false;
    }
    buildTree(distanceTree, lengths);
    return true;
}

void Inflater::readCodeLengths(BitReader& bits, uint32_t count, uint32_t& previous) {
    lengths.entries.clear();
    while (lengths.entries.size() < count) {
        uint32_t symbol = codeLengthTree.decode(bits);
        uint32_t length = 0;
        uint32_t repeat = 1;
        if (symbol < 16) {
            length = symbol;
        } else if (symbol == 16) {
            length = previous;
            repeat = bits.bits(2) + 3;
        } else if (symbol == 17) {
            repeat = bits.bits(3) + 3;
        } else if (symbol == 18) {
            // Symbol 18 is a run of 11 to 138 zero lengths, as 17 is one of 3 to 10; length stays
            // 0 for both.
            repeat = bits.bits(7) + 11;
        } else {
            fail("Invalid code word in code length code. ");
        }
        if (lengths.entries.size() + repeat > count) {
            fail("Invalid number of code length symbols unpacked. ");
        }
        lengths.entries.resize(lengths.entries.size() + repeat, HuffmanCode::Entry{length, 0});
        previous = length;
    }
    lengths.assignCodes();
}

bool Inflater::inflateBlock(BitReader& bits, IncrementalBuffer& output, uint32_t start, uint32_t limit,
                            const HuffmanTree& literals, const HuffmanTree* distances) {
    for (;;) {
        uint32_t symbol = literals.decode(bits);
        if (symbol < END_OF_BLOCK) {
            *extend(output, 1) = static_cast<uint8_t>(symbol);
        } else if (symbol == END_OF_BLOCK) {
            return true;
        } else if (symbol > LAST_LENGTH_SYMBOL) {
            // Also an unused code word of an incomplete code.
            fail("Invalid code word in literal/length code. ");
        } else {
            uint32_t length = decodeLength(bits, symbol);
            uint32_t code = 0;
            if (distances) {
                code = distances->decode(bits);
            } else {
                // Fixed distance codes are five bits with the highest first, so bits(), which
                // takes the lowest first, would reverse them.
                for (uint32_t i = 0; i < 5; ++i) {
                    code = (code << 1) | bits.bit();
                }
            }
            // Catches the five-bit codes 30 and 31 as well as EMPTY from the tree.
            if (code > LAST_DISTANCE_SYMBOL) {
                fail("Invalid code word in distance code. ");
            }
            uint32_t distance = decodeDistance(bits, code);
            uint32_t position = output.size();
            if (distance > position - start) {
                fail("Back reference refer beyond beginning of buffer. ");
            }
            extend(output, length);
            // Taken only after extend, since growing may move the buffer.
            uint8_t* target = output.data() + position;
            if (distance == 1) {
                std::memset(target, target[-1], length);
            } else {
                // Pieces no longer than the distance never overlap their
                // source, yet repeat the pattern as a byte-wise copy would.
                for (uint32_t done = 0; done < length;) {
                    // With distance 3 and length 8 the pieces are 3, 3 and 2 bytes, each copied
                    // from the 3 bytes just before it.
                    uint32_t piece = std::min(distance, length - done);
                    std::memcpy(target + done, target + done - distance, piece);
                    done += piece;
                }
            }
        }
        // Tested after each symbol, so a block can pass the limit by no more than one match of 258
        // bytes.
        if (output.size() - start > limit) {
            return false;
        }
    }
}

} // namespace ZARV::Migration
