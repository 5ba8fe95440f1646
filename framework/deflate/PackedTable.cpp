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
        pairLiterals(code, bits);
    }
}

// A literal followed by one whose code fits in the root bits that remain:
// every index whose low bits are the first code, and whose next bits begin
// with the second, as the table of single entries resolves them.
void PackedTable::pairLiterals(const PrefixCode& code, std::uint32_t bits)
{
    // The seconds take at most all root bits but one.
    std::uint32_t single[1u << (MAX_ROOT_BITS - 1)];
    std::copy(entries.begin(), entries.begin() + (std::ptrdiff_t(1) << (bits - 1)), single);
    const std::uint32_t literalCount = std::min<std::uint32_t>(END_OF_BLOCK, std::uint32_t(code.entries.size()));
    for (std::uint32_t symbol = 0; symbol < literalCount; ++symbol) {
        const PrefixCode::Entry& first = code.entries[symbol];
        if (first.length == 0 || first.length >= bits) {
            continue;
        }
        // Every slot of the first code holds its single entry so far: each
        // is written over, a selection and no branch, which the mix of
        // literals and lengths among the seconds would mispredict.
        const std::uint32_t left = bits - first.length;
        const std::uint32_t alone = entries[first.code];
        for (std::uint32_t rest = 0; rest < (1u << left); ++rest) {
            const std::uint32_t second = single[rest];
            const bool pairs = (second & LITERAL) && codeBits(second) <= left;
            const std::uint32_t pair =
                packed(first.length + codeBits(second), 2, LITERAL, symbol | (base(second) & 0xFF) << 8);
            entries[first.code | rest << first.length] = pairs ? pair : alone;
        }
    }
}

} // namespace ZARV::Deflate
