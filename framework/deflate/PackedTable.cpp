#include "framework/deflate/PackedTable.h"

#include <algorithm>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t END_OF_BLOCK = 256;
constexpr std::uint32_t MOST_SYMBOLS = 288;

std::uint32_t packed(std::uint32_t codeBits, std::uint32_t extraBits, std::uint32_t flags, std::uint32_t base) {
    return codeBits | extraBits << 8 | flags | base << 16;
}

} // namespace

void PackedTable::build(const PrefixTable& table, bool literals, const Base* bases, std::uint32_t baseCount) {
    const std::uint32_t bits = table.rootBits();
    const std::uint32_t size = 1u << bits;
    mask = size - 1;
    entries.resize(size);
    // The word of each symbol, to which an index adds its code length.
    std::uint32_t words[MOST_SYMBOLS];
    const std::uint32_t first = literals ? END_OF_BLOCK + 1 : 0;
    const std::uint32_t symbols = std::min(first + baseCount, MOST_SYMBOLS);
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        words[symbol] = symbol >= first        ? packed(0, bases[symbol - first].extraBits, 0, bases[symbol - first].value)
                        : symbol < END_OF_BLOCK ? packed(0, 1, LITERAL, symbol)
                                                : packed(0, 0, END, 0);
    }
    for (std::uint32_t index = 0; index < size; ++index) {
        const PrefixTable::Entry entry = table.lookup(index);
        entries[index] = entry.length == 0 || entry.symbol >= symbols ? SLOW : words[entry.symbol] | entry.length;
    }
    if (!literals) {
        return;
    }
    // A literal followed by one whose code fits in the root bits that
    // remain: the second entry is read from the bits past the first code,
    // of which only the root's are known. That index is never above this
    // one, so going downwards it still holds a single literal.
    for (std::uint32_t index = size; index-- > 0;) {
        const std::uint32_t word = entries[index];
        if (!(word & LITERAL)) {
            continue;
        }
        const std::uint32_t length = codeBits(word);
        const std::uint32_t next = entries[index >> length];
        if ((next & LITERAL) && codeBits(next) + length <= bits) {
            entries[index] = packed(length + codeBits(next), 2, LITERAL, base(word) | base(next) << 8);
        }
    }
}

} // namespace ZARV::Deflate
