/*
 * Inflates a raw DEFLATE stream into a buffer that may already hold data. inflate reads each
 * block's header through a local bit reader, then copies a stored block straight from the stream
 * or hands a compressed one to block, with the fixed literal tree or with trees that readTrees
 * builds from the block's own code lengths. Malformed data ends in a FormatException from fail,
 * while passing the output limit ends in a false return. The fixed tree is made once in the
 * constructor and is the object's only state between calls.
 */
#pragma once

// The plain DEFLATE decoder the product's inflater is measured against: one
// byte read from the stream at a time, one tree step per bit, the lengths
// and distances computed from their formulas, the output appended as it
// comes. It accepts and refuses what the product does, with the same
// messages, and leaves the stream at the same place.

#include "framework/core/Exception.h"
#include "framework/deflate/PrefixCode.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DeflateTest {

class ReferenceInflater {
public:
    ReferenceInflater()
    {
        // Symbols 286 and 287 never stand for a length, but without them the code would be
        // incomplete and tree would refuse it.
        std::vector<std::uint32_t> lengths(288);
        for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        }
        fixedLiterals = tree(lengths, false);
    }

    // Returns true after the final block and false once this call has added more than `limit`
    // bytes. The limit is tested after writing, so the output can overrun it by up to 258 bytes
    // for a match or 65535 for a stored block.
    bool inflate(ZARV::ReadStream& stream, ZARV::IncrementalBuffer& output, std::uint32_t limit = 0xFFFFFFFF)
    {
        Bits bits{stream};
        const std::uint32_t start = output.size();
        for (bool final = false; !final;) {
            final = bits.bit() == 1;
            const std::uint32_t type = bits.bits(2);
            if (type == 0) {
                // A stored block's length starts on a byte boundary, so the rest of the current
                // byte is dropped. The two 16-bit fields then use four whole bytes and leave no
                // bits pending, which lets the data be read directly from the stream.
                bits.left = 0;
                const std::uint32_t length = bits.bits(16);
                if ((length ^ bits.bits(16)) != 0xFFFF) {
                    fail("Missmatching length and length complement in no compression block. ");
                }
                stream.read(grow(output, length), length);
            } else if (type == 1) {
                if (!block(bits, output, start, limit, fixedLiterals, nullptr)) {
                    return false;
                }
            } else if (type == 2) {
                ZARV::Deflate::PrefixTree literals;
                ZARV::Deflate::PrefixTree distances;
                readTrees(bits, literals, distances);
                if (!block(bits, output, start, limit, literals, &distances)) {
                    return false;
                }
            } else {
                fail("Reserved block type detected. ");
            }
            // block has tested its own output already, so this catches stored blocks, a final one
            // included.
            if (output.size() - start > limit) {
                return false;
            }
        }
        return true;
    }

private:
    struct Bits {
        ZARV::ReadStream& stream;
        std::uint8_t current = 0;
        std::uint32_t left = 0;

        std::uint32_t bit()
        {
            // A byte is fetched only when a bit of it is needed, so the stream ends up right after
            // the last byte used.
            if (left == 0) {
                stream.read(&current, 1);
                left = 8;
            }
            const std::uint32_t value = current & 1;
            current >>= 1;
            --left;
            return value;
        }
        std::uint32_t bits(std::uint32_t count)
        {
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < count; ++i) {
                value |= bit() << i;
            }
            return value;
        }
    };

    [[noreturn]] static void fail(const char* detail) { throw ZARV::Migration::FormatException("deflate", detail); }

    static std::uint8_t* grow(ZARV::IncrementalBuffer& output, std::uint32_t count)
    {
        if (std::uint64_t(output.size()) + count > 0xFFFFFFFFu) {
            fail("Inflated data exceeds the largest buffer. ");
        }
        return output.grow(count);
    }

    // A code must be complete, or hold no code or a single one-bit code
    // where `lone` allows it.
    static ZARV::Deflate::PrefixTree tree(const std::vector<std::uint32_t>& lengths, bool lone)
    {
        ZARV::Deflate::PrefixCode code(std::uint32_t(lengths.size()));
        std::uint64_t space = 0;
        std::uint32_t used = 0;
        std::uint32_t longest = 0;
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            code.entries[symbol].length = lengths[symbol];
            if (lengths[symbol] != 0) {
                // A code of length n covers 2^(15 - n) of the 32768 words of 15 bits, so lengths
                // must not exceed 15. A single one-bit code covers 16384 and passes only with
                // `lone`.
                space += std::uint64_t(1) << (15 - lengths[symbol]);
                ++used;
                longest = std::max(longest, lengths[symbol]);
            }
        }
        code.assignCodes();
        ZARV::Deflate::PrefixTree tree;
        if (!tree.build(code)) {
            fail("Over-subscribed code lengths. ");
        }
        if (space < (1u << 15) && !(lone && longest <= 1 && used <= 1)) {
            fail("Incomplete code lengths. ");
        }
        return tree;
    }

    void readTrees(Bits& bits, ZARV::Deflate::PrefixTree& literals, ZARV::Deflate::PrefixTree& distances)
    {
        static const std::uint32_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const std::uint32_t literalCount = bits.bits(5) + 257;
        const std::uint32_t distanceCount = bits.bits(5) + 1;
        const std::uint32_t codeLengthCount = bits.bits(4) + 4;
        if (literalCount > 286 || distanceCount > 30) {
            fail("Too many length or distance symbols. ");
        }
        std::vector<std::uint32_t> codeLengthLengths(19, 0);
        for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
            codeLengthLengths[order[i]] = bits.bits(3);
        }
        const ZARV::Deflate::PrefixTree codeLengths = tree(codeLengthLengths, false);
        std::vector<std::uint32_t> lengths;
        // Literal and distance lengths form one sequence, so a repeat may run from the first set
        // into the second.
        while (lengths.size() < literalCount + distanceCount) {
            const std::uint32_t symbol = codeLengths.decode(bits);
            if (symbol > 18) {
                fail("Invalid code word in code length code. ");
            }
            if (symbol == 16 && lengths.empty()) {
                fail("Repeat of the previous code length before the first. ");
            }
            const std::uint32_t length = symbol < 16 ? symbol : symbol == 16 ? lengths.back() : 0;
            // Extra bits are read only for the symbol at hand: 16 repeats 3 to 6 times, 17 repeats
            // 3 to 10 times and 18 repeats 11 to 138 times.
            const std::uint32_t repeat = symbol < 16    ? 1
                                         : symbol == 16 ? bits.bits(2) + 3
                                         : symbol == 17 ? bits.bits(3) + 3
                                                        : bits.bits(7) + 11;
            if (lengths.size() + repeat > literalCount + distanceCount) {
                fail("Invalid number of code length symbols unpacked. ");
            }
            lengths.insert(lengths.end(), repeat, length);
        }
        // At least 257 lengths exist here, so the index is in range. Without this code a block
        // could end only by an error or the limit.
        if (lengths[256] == 0) {
            fail("Missing end of block code. ");
        }
        literals = tree(std::vector<std::uint32_t>(lengths.begin(), lengths.begin() + literalCount), true);
        distances = tree(std::vector<std::uint32_t>(lengths.begin() + literalCount, lengths.end()), true);
    }

    // Without a distance tree, distances are the fixed 5-bit codes.
    static bool block(Bits& bits, ZARV::IncrementalBuffer& output, std::uint32_t start, std::uint32_t limit,
                      const ZARV::Deflate::PrefixTree& literals, const ZARV::Deflate::PrefixTree* distances)
    {
        for (;;) {
            const std::uint32_t symbol = literals.decode(bits);
            if (symbol < 256) {
                *grow(output, 1) = std::uint8_t(symbol);
            } else if (symbol == 256) {
                return true;
            } else if (symbol > 285) {
                fail("Invalid code word in literal/length code. ");
            } else {
                std::uint32_t length = 258;
                if (symbol <= 264) {
                    length = symbol - 254;
                } else if (symbol < 285) {
                    // Symbol 270 gives t = 9, so 5 * 4 + 3 = 23 plus two extra bits: lengths 23 to
                    // 26.
                    const std::uint32_t t = symbol - 261;
                    length = ((t % 4) + 4) * (1u << (t / 4)) + bits.bits(t / 4) + 3;
                }
                std::uint32_t code = 0;
                if (distances) {
                    code = distances->decode(bits);
                } else {
                    for (std::uint32_t i = 0; i < 5; ++i) {
                        // The fixed distance code arrives highest bit first, the opposite of
                        // bits().
                        code = (code << 1) | bits.bit();
                    }
                }
                if (code > 29) {
                    fail("Invalid code word in distance code. ");
                }
                std::uint32_t distance = code + 1;
                if (code > 3) {
                    // Code 10 gives u = 8, so 2 * 16 + 1 = 33 plus four extra bits: distances 33
                    // to 48.
                    const std::uint32_t u = code - 2;
                    distance = ((u % 2) + 2) * (1u << (u / 2)) + bits.bits(u / 2) + 1;
                }
                const std::uint32_t position = output.size();
                // A distance may reach only bytes written by this call, not those the buffer held
                // before.
                if (distance > position - start) {
                    fail("Back reference refer beyond beginning of buffer. ");
                }
                grow(output, length);
                // The pointers are taken after growing, so they hold even if growing moves the
                // data.
                std::uint8_t* target = output.data() + position;
                const std::uint8_t* source = target - distance;
                // Source and target overlap when the distance is below the length: distance 1
                // repeats the last byte, so the copy must go forward one byte at a time.
                for (std::uint32_t i = 0; i < length; ++i) {
                    target[i] = source[i];
                }
            }
            if (output.size() - start > limit) {
                return false;
            }
        }
    }

    ZARV::Deflate::PrefixTree fixedLiterals;
};

} // namespace DeflateTest
