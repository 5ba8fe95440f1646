#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Deflate {

// Where a code's first bit on the wire stands in its stored value: in bit 0
// for formats that pack bits from the least significant end (DEFLATE, WebP
// lossless), in the highest bit of its length for those that pack them from
// the most significant end (JPEG).
enum class BitOrder { FirstBitLowest, FirstBitHighest };

// Prefix code of a symbol alphabet: one entry per symbol.
class PrefixCode {
public:
    struct Entry {
        std::uint32_t length = 0; // 0: the symbol is unused
        std::uint32_t code = 0;
    };

    std::vector<Entry> entries;
    BitOrder order = BitOrder::FirstBitLowest;

    PrefixCode() = default;
    explicit PrefixCode(std::uint32_t symbols) : entries(symbols) {}

    // How the lengths fill the space of code words.
    enum class Fill { Complete, Incomplete, OverSubscribed };

    // Canonical codes from the lengths: shorter codes first, equal lengths
    // in symbol order, stored in `order`.
    void assignCodes(BitOrder order = BitOrder::FirstBitLowest);

    Fill fill() const;
    // Symbols with a code.
    std::uint32_t used() const;
};

// Decoding tree walked one bit per step. Slots come in pairs (bit 0, bit 1),
// pair 0 is the root; a slot holds a symbol (< symbols), a child pair index
// plus the symbol count, or EMPTY.
class PrefixTree {
public:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;

    PrefixTree() = default;

    // Returns false when the code is not prefix-free (over-subscribed
    // lengths); the tree is then unusable.
    bool build(const PrefixCode& code);

    std::uint32_t symbols() const { return count; }

    // Reads bits through `bits.bit()` until a symbol is reached. Returns
    // EMPTY when the walk falls into an unused slot, which only malformed
    // data with an incomplete code can cause.
    template <class BitSource>
    std::uint32_t decode(BitSource& bits) const
    {
        std::uint32_t value = slots[bits.bit() & 1];
        while (value >= count) {
            if (value == EMPTY) {
                return EMPTY;
            }
            value = slots[2 * (value - count) + (bits.bit() & 1)];
        }
        return value;
    }

private:
    std::uint32_t count = 0;
    std::vector<std::uint32_t> slots = {EMPTY, EMPTY};
};

// Decoding table for codes of at most 15 bits, first bit lowest. One lookup of the next
// `rootBits` bits resolves the short codes; longer codes, unused code words
// and the last bits of the input take the canonical walk one bit at a time,
// which reads no bit beyond the code word and stops at the first bit that
// leads to no code.
class PrefixTable {
public:
    static constexpr std::uint32_t EMPTY = PrefixTree::EMPTY;
    static constexpr std::uint32_t MAX_LENGTH = 15;

    explicit PrefixTable(std::uint32_t rootBits) : mask((1u << rootBits) - 1), root(std::size_t(1) << rootBits) {}

    // Returns false when the code is over-subscribed, longer than 15 bits,
    // of more than 65536 symbols or stored first bit highest.
    bool build(const PrefixCode& code);

    struct Entry {
        std::uint16_t symbol = 0;
        std::uint16_t length = 0; // 0: not resolved by the root table
    };

    // The entry of the next bits, first in bit 0; it holds only if its
    // length is at most the number of bits there really are.
    Entry lookup(std::uint64_t bits) const { return root[bits & mask]; }

    // `bits` offers peek() (the next bits, first in bit 0; zeros past the
    // input), available(), drop(count) and bit().
    template <class BitSource>
    std::uint32_t decode(BitSource& bits) const
    {
        const Entry entry = lookup(bits.peek());
        if (entry.length != 0 && entry.length <= bits.available()) {
            bits.drop(entry.length);
            return entry.symbol;
        }
        return decodeSlowly(bits);
    }

    // Kept out of line, so that the fast path inlines.
    template <class BitSource>
    [[gnu::noinline]] std::uint32_t decodeSlowly(BitSource& bits) const
    {
        // `code` holds the bits read so far, first bit most significant;
        // the codes of each length follow those of the shorter ones.
        std::uint32_t code = 0;
        std::uint32_t first = 0;
        std::uint32_t index = 0;
        for (std::uint32_t length = 1; length <= MAX_LENGTH; ++length) {
            code |= bits.bit();
            const std::uint32_t count = lengthCount[length];
            if (code - first < count) {
                return sorted[index + code - first];
            }
            // The code words in use fill the space from zero upwards.
            if (std::uint64_t(code) << (MAX_LENGTH - length) >= space) {
                return EMPTY;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return EMPTY;
    }

private:
    std::uint32_t mask;
    std::vector<Entry> root;
    std::uint32_t lengthCount[MAX_LENGTH + 1] = {};
    // Symbols in code order.
    std::vector<std::uint16_t> sorted;
    // Code space in use, in units of 2^-15.
    std::uint32_t space = 0;
};

} // namespace ZARV::Deflate
