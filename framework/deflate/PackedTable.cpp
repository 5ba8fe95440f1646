#include "framework/deflate/PackedTable.h"

#include <algorithm>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t END_OF_BLOCK = 256;

std::uint32_t packed(std::uint32_t codeBits, std::uint32_t extraBits, std::uint32_t flags, std::uint32_t base) {
    return codeBits | extraBits << 8 | flags | base << 16;
}

} // namespace

void PackedTable::build(const PrefixCode& code, std::uint32_t bits, bool literals, const Base* bases, std::uint32_t baseCount) {
    const std::uint32_t size = 1u << bits;
    mask = size - 1;
    entries.assign(size, SLOW);
    const std::uint32_t first = literals ? END_OF_BLOCK + 1 : 0;
    const std::uint32_t symbols = std::min<std::uint32_t>(first + baseCount, std::uint32_t(code.entries.size()));
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        const PrefixCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0 || entry.length > bits) {
            continue;
        }
        const std::uint32_t word = symbol >= first        ? packed(entry.length, bases[symbol - first].extraBits, 0, bases[symbol - first].value)
                                   : symbol < END_OF_BLOCK ? packed(entry.length, 1, LITERAL, symbol)
                                                           : packed(entry.length, 0, END, 0);
        // Every index whose low bits are the code resolves to the symbol.
        for (std::uint32_t index = entry.code; index < size; index += 1u << entry.length) {
            entries[index] = word;
        }
    }
    if (!literals) {
        return;
    }
    // A literal followed by one whose code fits in the root bits that
    // remain: the bits past the first code, of which only the root's are
    // known, index the second in the table of single symbols.
    const std::vector<std::uint32_t> single = entries;
    for (std::uint32_t symbol = 0; symbol < END_OF_BLOCK; ++symbol) {
        const PrefixCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0 || entry.length >= bits) {
            continue;
        }
        const std::uint32_t word = single[entry.code];
        const std::uint32_t left = bits - entry.length;
        for (std::uint32_t rest = 0; rest < (1u << left); ++rest) {
            const std::uint32_t next = single[rest];
            const bool pairs = (next & LITERAL) && codeBits(next) <= left;
            entries[entry.code | rest << entry.length] =
                pairs ? packed(entry.length + codeBits(next), 2, LITERAL, symbol | base(next) << 8) : word;
        }
    }
}

} // namespace ZARV::Deflate
