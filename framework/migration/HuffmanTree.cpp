/*
 * Turns code lengths into canonical prefix codes and those codes into a tree for decoding bit by
 * bit. assignCodes has to run before build, which follows the stored, bit-reversed codes from bit
 * 0 and adds a pair of slots for each new branch.
 */
#include "framework/migration/HuffmanTree.h"

namespace ZARV {

namespace {

// Lengths beyond this cannot be stored in a 32-bit code.
constexpr uint32_t MAX_LENGTH = 32;

} // namespace

void HuffmanCode::assignCodes() {
    uint32_t lengthCount[MAX_LENGTH + 1] = {};
    for (const Entry& entry : entries) {
        if (entry.length <= MAX_LENGTH) {
            ++lengthCount[entry.length];
        }
    }
    // Unused symbols take no code space, so they must not shift the first code of length 1.
    lengthCount[0] = 0;
    uint32_t next[MAX_LENGTH + 1] = {};
    uint32_t code = 0;
    for (uint32_t length = 1; length <= MAX_LENGTH; ++length) {
        // Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for lengths 1 to 3, so the symbols get
        // 10, 0, 110 and 111.
        code = (code + lengthCount[length - 1]) << 1;
        next[length] = code;
    }
    for (Entry& entry : entries) {
        if (entry.length == 0 || entry.length > MAX_LENGTH) {
            continue;
        }
        uint32_t canonical = next[entry.length]++;
        uint32_t reversed = 0;
        for (uint32_t bit = 0; bit < entry.length; ++bit) {
            reversed = (reversed << 1) | ((canonical >> bit) & 1);
        }
        entry.code = reversed;
    }
}

bool HuffmanTree::build(const HuffmanCode& code) {
    count = static_cast<uint32_t>(code.entries.size());
    slots.assign(2, EMPTY);
    for (uint32_t symbol = 0; symbol < count; ++symbol) {
        const HuffmanCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0) {
            continue;
        }
        if (entry.length > MAX_LENGTH) {
            return false;
        }
        uint32_t pair = 0;
        for (uint32_t bit = 0; bit + 1 < entry.length; ++bit) {
            uint32_t index = 2 * pair + ((entry.code >> bit) & 1);
            if (slots[index] == EMPTY) {
                // The new pair's index is taken before the slots grow; adding count keeps it apart
                // from symbols.
                slots[index] = static_cast<uint32_t>(slots.size() / 2) + count;
                slots.resize(slots.size() + 2, EMPTY);
            } else if (slots[index] < count) {
                return false; // a shorter code is a prefix of this one
            }
            pair = slots[index] - count;
        }
        uint32_t& leaf = slots[2 * pair + ((entry.code >> (entry.length - 1)) & 1)];
        if (leaf != EMPTY) {
            return false; // taken by an equal code or a longer code's branch
        }
        leaf = symbol;
    }
    return true;
}

} // namespace ZARV
