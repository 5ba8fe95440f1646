/*
 * Turns lists of code lengths into canonical prefix codes, and those into two decoding structures:
 * a tree with one branch per bit and a table indexed by the low bits of the input. assignCodes
 * must run before either build, as both place symbols by their assigned codes. It also records the
 * bit order, of which the tree takes both kinds and the table only FirstBitLowest. The checks of
 * fill and used need the lengths alone.
 */
#include "framework/deflate/PrefixCode.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace ZARV::Deflate {

namespace {

// Lengths beyond this cannot be stored in a 32-bit code.
constexpr std::uint32_t MAX_LENGTH = 32;

// Computed at compile time: byte 6, 00000110, maps to 96, 01100000.
constexpr auto REVERSED_BYTES = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            table[byte] |= std::uint8_t(((byte >> bit) & 1) << (7 - bit));
        }
    }
    return table;
}();

// The low `length` bits of `code` in the opposite order.
std::uint32_t reversed(std::uint32_t code, std::uint32_t length)
{
    // Reversing each byte and swapping the byte order reverses all 32 bits, which leaves the
    // wanted ones at the top.
    const std::uint32_t all = std::uint32_t(REVERSED_BYTES[code & 0xFF]) << 24 |
                              std::uint32_t(REVERSED_BYTES[(code >> 8) & 0xFF]) << 16 |
                              std::uint32_t(REVERSED_BYTES[(code >> 16) & 0xFF]) << 8 | REVERSED_BYTES[code >> 24];
    // Code 110 of length 3 becomes 011 after the shift by 29. The 64-bit operand keeps even a
    // shift by 32 defined.
    return std::uint32_t(std::uint64_t(all) >> (32 - length));
}

} // namespace

// Codes of one length are consecutive in symbol order, and each length starts where the shorter
// ones leave off. Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for lengths 1 to 3, hence the
// codes 10, 0, 110 and 111.
void PrefixCode::assignCodes(BitOrder codeOrder)
{
    order = codeOrder;
    std::uint32_t lengthCount[MAX_LENGTH + 1] = {};
    for (const Entry& entry : entries) {
        if (entry.length <= MAX_LENGTH) {
            ++lengthCount[entry.length];
        }
    }
    // Unused symbols take no code space, and counting them would shift every first code.
    lengthCount[0] = 0;
    std::uint32_t next[MAX_LENGTH + 1] = {};
    std::uint32_t code = 0;
    for (std::uint32_t length = 1; length <= MAX_LENGTH; ++length) {
        code = (code + lengthCount[length - 1]) << 1;
        next[length] = code;
    }
    for (Entry& entry : entries) {
        if (entry.length == 0 || entry.length > MAX_LENGTH) {
            continue;
        }
        const std::uint32_t canonical = next[entry.length]++;
        if (order == BitOrder::FirstBitHighest) {
            entry.code = canonical;
            continue;
        }
        // The first bit on the wire lands in bit 0, so the low bits of the input can index a table
        // directly.
        entry.code = reversed(canonical, entry.length);
    }
}

PrefixCode::Fill PrefixCode::fill() const
{
    // Each code of length L takes 2^(MAX_LENGTH - L) of the 2^MAX_LENGTH
    // code words.
    std::uint64_t taken = 0;
    // Lengths 1, 2, 2 take 2^31 + 2^30 + 2^30 = 2^32, which is Complete. That total needs the
    // 64-bit sum. A list without codes is Incomplete.
    for (const Entry& entry : entries) {
        if (entry.length > MAX_LENGTH) {
            return Fill::OverSubscribed;
        }
        if (entry.length != 0) {
            taken += std::uint64_t(1) << (MAX_LENGTH - entry.length);
        }
    }
    const std::uint64_t all = std::uint64_t(1) << MAX_LENGTH;
    return taken > all ? Fill::OverSubscribed : taken < all ? Fill::Incomplete : Fill::Complete;
}

std::uint32_t PrefixCode::used() const
{
    std::uint32_t count = 0;
    for (const Entry& entry : entries) {
        count += entry.length != 0;
    }
    return count;
}

bool PrefixTree::build(const PrefixCode& code)
{
    // Slots come in pairs, one slot for each value of a bit. A value below `count` is a symbol,
    // EMPTY is free, and others are the number of a further pair plus `count`.
    count = static_cast<std::uint32_t>(code.entries.size());
    slots.assign(2, EMPTY);
    for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
        const PrefixCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0) {
            continue;
        }
        if (entry.length > MAX_LENGTH) {
            return false;
        }
        // The code's bits in wire order.
        const auto wireBit = [&](std::uint32_t bit) {
            const std::uint32_t at = code.order == BitOrder::FirstBitLowest ? bit : entry.length - 1 - bit;
            return (entry.code >> at) & 1;
        };
        std::uint32_t pair = 0;
        // Walks all bits but the last, adding pairs where the path is new. A one-bit code skips
        // the loop.
        for (std::uint32_t bit = 0; bit + 1 < entry.length; ++bit) {
            std::uint32_t index = 2 * pair + wireBit(bit);
            if (slots[index] == EMPTY) {
                // The new pair's number is taken before the resize that creates it: with 4 symbols
                // and only the first pair present, the slot gets 1 + 4 = 5.
                slots[index] = static_cast<std::uint32_t>(slots.size() / 2) + count;
                slots.resize(slots.size() + 2, EMPTY);
            } else if (slots[index] < count) {
                return false; // a shorter code is a prefix of this one
            }
            pair = slots[index] - count;
        }
        // This reference is taken after the last resize for this code, which could have moved the
        // slots.
        std::uint32_t& leaf = slots[2 * pair + wireBit(entry.length - 1)];
        if (leaf != EMPTY) {
            return false; // taken by an equal code or a longer code's branch
        }
        leaf = symbol;
    }
    // Gaps of an incomplete code are accepted and stay EMPTY.
    return true;
}

bool PrefixTable::build(const PrefixCode& code)
{
    // Codes index the root by their low bits, which needs the first bit lowest, and symbols are
    // stored in 16 bits, which bounds their number. Over-subscribed lengths could give codes too
    // large for their length.
    if (code.order != BitOrder::FirstBitLowest || code.fill() == PrefixCode::Fill::OverSubscribed ||
        code.entries.size() > 0x10000) {
        return false;
    }
    std::fill(std::begin(lengthCount), std::end(lengthCount), 0);
    space = 0;
    for (const PrefixCode::Entry& entry : code.entries) {
        if (entry.length > MAX_LENGTH) {
            return false;
        }
        ++lengthCount[entry.length];
        if (entry.length != 0) {
            // Sums the code space taken, in units of one code of MAX_LENGTH bits.
            space += 1u << (MAX_LENGTH - entry.length);
        }
    }
    lengthCount[0] = 0;
    std::uint32_t offset[MAX_LENGTH + 2] = {};
    for (std::uint32_t length = 1; length <= MAX_LENGTH; ++length) {
        // offset[L] is where the symbols of length L begin in `sorted`. Lengths 2, 1, 3, 3 give
        // offsets 0, 1, 2 for lengths 1 to 3 and the order 1, 0, 2, 3. Filling advances a copy,
        // because the root loop needs the offsets again.
        offset[length + 1] = offset[length] + lengthCount[length];
    }
    sorted.resize(offset[MAX_LENGTH + 1]);
    std::uint32_t next[MAX_LENGTH + 2];
    std::copy(std::begin(offset), std::end(offset), next);
    for (std::uint32_t symbol = 0; symbol < code.entries.size(); ++symbol) {
        const std::uint32_t length = code.entries[symbol].length;
        if (length != 0) {
            sorted[next[length]++] = std::uint16_t(symbol);
        }
    }
    // Every index whose low bits are a code resolves to its symbol: the
    // root so far doubles before each length, and the codes of that length
    // fill their own slots, which no shorter code holds.
    root[0] = Entry();
    // Codes longer than the root get no slot of their own and are kept only in `sorted` and the
    // counts.
    for (std::uint32_t length = 1; (1u << length) <= root.size(); ++length) {
        const std::uint32_t half = 1u << (length - 1);
        std::copy(root.begin(), root.begin() + half, root.begin() + half);
        for (std::uint32_t i = offset[length]; i < offset[length + 1]; ++i) {
            // With lengths 2, 1, 3, 3 and 8 slots, symbol 1 ends up in slots 0, 2, 4 and 6, symbol
            // 0 in 1 and 5, symbol 2 in 3 and symbol 3 in 7.
            root[code.entries[sorted[i]].code] = Entry{sorted[i], std::uint16_t(length)};
        }
    }
    return true;
}

} // namespace ZARV::Deflate
