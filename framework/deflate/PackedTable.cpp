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
    entries.assign(size, SLOW);
    const std::uint32_t first = literals ? END_OF_BLOCK + 1 : 0;
    const std::uint32_t symbols = std::min<std::uint32_t>(first + baseCount, std::uint32_t(code.entries.size()));
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
        const PrefixCode::Entry& entry = code.entries[symbol];
        if (entry.length == 0 || entry.length > bits) {
            continue;
        }
        const std::uint32_t word =
            symbol >= first ? packed(entry.length, bases[symbol - first].extraBits, 0, bases[symbol - first].value)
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
    // remain: every index whose low bits are the first code and whose next
    // bits the second. The literals go shortest first, so that the seconds
    // for a first end at the first that does not fit.
    const std::uint32_t literalCount = std::min<std::uint32_t>(END_OF_BLOCK, std::uint32_t(code.entries.size()));
    std::uint32_t offsets[PrefixTable::MAX_LENGTH + 2] = {};
    for (std::uint32_t symbol = 0; symbol < literalCount; ++symbol) {
        ++offsets[code.entries[symbol].length + 1];
    }
    for (std::uint32_t length = 1; length <= PrefixTable::MAX_LENGTH; ++length) {
        offsets[length + 1] += offsets[length];
    }
    // The unused symbols sort first; those of the root's length or longer
    // pair with none.
    const std::uint32_t unused = offsets[1];
    const std::uint32_t count = offsets[bits] - unused;
    std::uint32_t sorted[END_OF_BLOCK];
    for (std::uint32_t symbol = 0; symbol < literalCount; ++symbol) {
        sorted[offsets[code.entries[symbol].length]++] = symbol;
    }
    const std::uint32_t* const shortest = sorted + unused;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PrefixCode::Entry& first = code.entries[shortest[i]];
        const std::uint32_t left = bits - first.length;
        for (std::uint32_t j = 0; j < count && code.entries[shortest[j]].length <= left; ++j) {
            const PrefixCode::Entry& second = code.entries[shortest[j]];
            const std::uint32_t word = packed(first.length + second.length, 2, LITERAL, shortest[i] | shortest[j] << 8);
            for (std::uint32_t rest = second.code; rest < (1u << left); rest += 1u << second.length) {
                entries[first.code | rest << first.length] = word;
            }
        }
    }
}

} // namespace ZARV::Deflate
