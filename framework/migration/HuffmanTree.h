#pragma once

#include <cstdint>
#include <vector>

namespace ZARV {

// Prefix code of a symbol alphabet: one entry per symbol. Codes are stored
// bit-reversed over their length, so bit 0 is the first bit on the wire.
class HuffmanCode {
public:
    struct Entry {
        uint32_t length = 0; // 0: the symbol is unused
        uint32_t code = 0;
    };

    std::vector<Entry> entries;

    HuffmanCode() = default;
    explicit HuffmanCode(uint32_t symbols) : entries(symbols) {}

    // Canonical codes from the lengths: shorter codes first, equal lengths
    // in symbol order.
    void assignCodes();
};

// Decoding tree walked one bit per step. Slots come in pairs (bit 0, bit 1),
// pair 0 is the root; a slot holds a symbol (< symbols), a child pair index
// plus the symbol count, or EMPTY.
class HuffmanTree {
public:
    static constexpr uint32_t EMPTY = 0xFFFFFFFF;

    HuffmanTree() = default;

    // Returns false when the code is not prefix-free (over-subscribed
    // lengths); the tree is then unusable.
    bool build(const HuffmanCode& code);

    uint32_t symbols() const { return count; }

    // Reads bits through `bits.bit()` until a symbol is reached. Returns
    // EMPTY when the walk falls into an unused slot, which only malformed
    // data with an incomplete code can cause.
    template<class BitSource>
    uint32_t decode(BitSource& bits) const {
        uint32_t value = slots[bits.bit() & 1];
        while (value >= count) {
            if (value == EMPTY) {
                return EMPTY;
            }
            value = slots[2 * (value - count) + (bits.bit() & 1)];
        }
        return value;
    }

private:
    uint32_t count = 0;
    std::vector<uint32_t> slots = {EMPTY, EMPTY};
};

} // namespace ZARV
