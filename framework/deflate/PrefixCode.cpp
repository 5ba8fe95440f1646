#include "framework/deflate/PrefixCode.h"

#include <algorithm>
#include <iterator>

namespace ZARV::Deflate {

namespace {

// Lengths beyond this cannot be stored in a 32-bit code.
constexpr std::uint32_t MAX_LENGTH = 32;

} // namespace

void PrefixCode::assignCodes(BitOrder codeOrder)
{
    order = codeOrder;
    std::uint32_t lengthCount[MAX_LENGTH + 1] = {};
    for (const Entry& entry : entries) {
        if (entry.length <= MAX_LENGTH) {
            ++lengthCount[entry.length];
        }
    }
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
        std::uint32_t reversed = 0;
        for (std::uint32_t bit = 0; bit < entry.length; ++bit) {
            reversed = (reversed << 1) | ((canonical >> bit) & 1);
        }
        entry.code = reversed;
    }
}

PrefixCode::Fill PrefixCode::fill() const
{
    // Each code of length L takes 2^(MAX_LENGTH - L) of the 2^MAX_LENGTH
    // code words.
    std::uint64_t taken = 0;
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
        for (std::uint32_t bit = 0; bit + 1 < entry.length; ++bit) {
            std::uint32_t index = 2 * pair + wireBit(bit);
            if (slots[index] == EMPTY) {
                slots[index] = static_cast<std::uint32_t>(slots.size() / 2) + count;
                slots.resize(slots.size() + 2, EMPTY);
            } else if (slots[index] < count) {
                return false; // a shorter code is a prefix of this one
            }
            pair = slots[index] - count;
        }
        std::uint32_t& leaf = slots[2 * pair + wireBit(entry.length - 1)];
        if (leaf != EMPTY) {
            return false; // taken by an equal code or a longer code's branch
        }
        leaf = symbol;
    }
    return true;
}

bool PrefixTable::build(const PrefixCode& code)
{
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
            space += 1u << (MAX_LENGTH - entry.length);
        }
    }
    lengthCount[0] = 0;
    std::uint32_t offset[MAX_LENGTH + 2] = {};
    for (std::uint32_t length = 1; length <= MAX_LENGTH; ++length) {
        offset[length + 1] = offset[length] + lengthCount[length];
    }
    sorted.resize(offset[MAX_LENGTH + 1]);
    std::fill(root.begin(), root.end(), Entry());
    const std::uint32_t rootSize = std::uint32_t(root.size());
    for (std::uint32_t symbol = 0; symbol < code.entries.size(); ++symbol) {
        const PrefixCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0) {
            continue;
        }
        sorted[offset[entry.length]++] = std::uint16_t(symbol);
        if ((1u << entry.length) > rootSize) {
            continue; // left to the slow walk
        }
        // Every index whose low bits are the code resolves to the symbol.
        for (std::uint32_t index = entry.code; index < rootSize; index += 1u << entry.length) {
            root[index] = Entry{std::uint16_t(symbol), std::uint16_t(entry.length)};
        }
    }
    return true;
}

} // namespace ZARV::Deflate
