#pragma once

#include "framework/deflate/Format.h"
#include "framework/deflate/PrefixCode.h"

#include <cstdint>
#include <vector>

namespace ZARV::Deflate {

// The root of a literal/length or distance table as one word per index,
// for the decoding loop: a literal, or two when both codes fit in the root
// bits; a length or distance as its base and count of extra bits; the end
// of a block; or SLOW for whatever the general walk must settle (long and
// unused code words, symbols that valid data never holds).
//
// Bits 0-7: the code bits to drop; 8-12: the extra bits (literals: how
// many); 13-15: flags; 16-31: the base, or the literals, first in the low byte.
class PackedTable {
public:
    static constexpr std::uint32_t LITERAL = 1u << 15;
    static constexpr std::uint32_t END = 1u << 14;
    static constexpr std::uint32_t SLOW = 1u << 13;

    static constexpr std::uint32_t MAX_ROOT_BITS = 12;

    // A table of `bits` root bits (at most MAX_ROOT_BITS) for a code of at
    // most 15 bits that is not over-subscribed, as the general walk accepts.
    // `bases` gives the length or distance of each symbol: of the symbols
    // from 257 on for a table of `literals`, whose lower symbols are the
    // literals and the end of block; of all symbols for a distance table.
    void build(const PrefixCode& code, std::uint32_t bits, bool literals, const Base* bases, std::uint32_t baseCount);

    // The words and their index mask, for a loop to hold in registers.
    struct View {
        const std::uint32_t* words;
        std::uint32_t mask;
        std::uint32_t lookup(std::uint64_t bits) const { return words[bits & mask]; }
    };
    View view() const { return View{entries.data(), mask}; }

    static std::uint32_t codeBits(std::uint32_t entry) { return entry & 0xFF; }
    static std::uint32_t extraBits(std::uint32_t entry) { return (entry >> 8) & 0x1F; }
    static std::uint32_t base(std::uint32_t entry) { return entry >> 16; }

private:
    void pairLiterals(const PrefixCode& code, std::uint32_t bits, const std::uint16_t* sorted,
                      const std::uint32_t* offsets);

    std::uint32_t mask = 0;
    std::vector<std::uint32_t> entries;
};

} // namespace ZARV::Deflate
