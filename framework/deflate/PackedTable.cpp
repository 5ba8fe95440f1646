#include "framework/deflate/PackedTable.h"

#include "framework/deflate/Format.h"

#include <algorithm>

namespace ZARV::Deflate {

namespace {

std::uint32_t packed(std::uint32_t codeBits, std::uint32_t extraBits, std::uint32_t flags, std::uint32_t base)
{
    return codeBits | extraBits << 8 | flags | base << 16;
}

} // namespace

void PackedTable::build(const PrefixCode& code, std::uint32_t bits, bool literals, const Base* bases,
                        std::uint32_t baseCount)
{
    const std::uint32_t size = 1u << bits;
    mask = size - 1;
    entries.resize(size);
    const std::uint32_t first = literals ? FIRST_LENGTH_SYMBOL : 0;
    const std::uint32_t symbols = std::min<std::uint32_t>(first + baseCount, std::uint32_t(code.entries.size()));
    // The symbols by code length, in symbol order within a length.
    std::uint32_t offsets[PrefixTable::MAX_LENGTH + 2] = {};
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        ++offsets[std::min(code.entries[symbol].length, PrefixTable::MAX_LENGTH) + 1];
    }
    for (std::uint32_t length = 1; length <= PrefixTable::MAX_LENGTH; ++length) {
        offsets[length + 1] += offsets[length];
    }
    std::uint16_t sorted[LITERAL_SYMBOLS];
    std::uint32_t next[PrefixTable::MAX_LENGTH + 2];
    std::copy(std::begin(offsets), std::end(offsets), next);
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        sorted[next[std::min(code.entries[symbol].length, PrefixTable::MAX_LENGTH)]++] = std::uint16_t(symbol);
    }
    // Every index whose low bits are a code resolves to its symbol: the
    // table so far doubles before each length, and the codes of that length
    // fill their own slots, which no shorter code holds.
    entries[0] = SLOW;
    for (std::uint32_t length = 1; length <= bits; ++length) {
        const std::uint32_t half = 1u << (length - 1);
        std::copy(entries.begin(), entries.begin() + half, entries.begin() + half);
        for (std::uint32_t i = offsets[length]; i < offsets[length + 1]; ++i) {
            const std::uint32_t symbol = sorted[i];
            entries[code.entries[symbol].code] =
                symbol >= first ? packed(length, bases[symbol - first].extraBits, 0, bases[symbol - first].value)
                : symbol < END_OF_BLOCK ? packed(length, 1, LITERAL, symbol)
                                        : packed(length, 0, END, 0);
        }
    }
    if (literals) {
        pairLiterals(code, bits, sorted, offsets);
    }
}

// A literal followed by one whose code fits in the root bits that remain:
// every index whose low bits are the first code and whose next bits begin
// with the second. Only the slots of pairs are visited, the seconds in
// order of length up to the bits left, so that no step is spent on the
// slots of lengths or of longer codes. `sorted` holds the symbols by code
// length, those of length L from offsets[L].
void PackedTable::pairLiterals(const PrefixCode& code, std::uint32_t bits, const std::uint16_t* sorted,
                               const std::uint32_t* offsets)
{
    for (std::uint32_t i = offsets[1]; i < offsets[bits]; ++i) {
        const std::uint32_t symbol = sorted[i];
        if (symbol >= END_OF_BLOCK) {
            continue;
        }
        const PrefixCode::Entry& first = code.entries[symbol];
        const std::uint32_t left = bits - first.length;
        for (std::uint32_t j = offsets[1]; j < offsets[left + 1]; ++j) {
            const std::uint32_t following = sorted[j];
            if (following >= END_OF_BLOCK) {
                continue;
            }
            const PrefixCode::Entry& second = code.entries[following];
            const std::uint32_t length = first.length + second.length;
            const std::uint32_t entry = packed(length, 2, LITERAL, symbol | following << 8);
            const std::uint32_t start = first.code | second.code << first.length;
            for (std::uint32_t index = start; index < (1u << bits); index += 1u << length) {
                entries[index] = entry;
            }
        }
    }
}

} // namespace ZARV::Deflate
