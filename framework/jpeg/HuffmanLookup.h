#pragma once

#include "framework/deflate/PrefixCode.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZARV::Jpeg {

// Table-driven decoding of a canonical JPEG Huffman code: codes of up to
// FIRST_BITS bits in one lookup, longer ones by their length's code range.
// Answers the same entries as the tree walk of the code.
class HuffmanLookup {
public:
    static constexpr std::uint32_t FIRST_BITS = 9;
    static constexpr std::uint32_t EMPTY = Deflate::PrefixTree::EMPTY;

    // An AC code and the value bits after it, when both fit in FIRST_BITS.
    struct Coefficient {
        std::int16_t value = 0;
        std::uint8_t run = 0;
        std::uint8_t bits = 0; // code and value bits; 0 where they do not fit
    };

    // `code` as installed: entries in order of length, canonical codes
    // stored first bit highest.
    void build(const Deflate::PrefixCode& code);
    // For an AC table with these entry values (run and size): the
    // coefficients decoded at once. Needs build() first.
    void buildCoefficients(const std::vector<std::uint8_t>& values);

    // The coefficient that `bits` (16 bits, first one highest) begin with.
    const Coefficient& coefficient(std::uint32_t bits) const { return coefficients[bits >> (16 - FIRST_BITS)]; }

    // The entry whose code begins `bits` (16 bits, first one highest) and
    // its length; EMPTY for bits that start no code.
    std::uint32_t decode(std::uint32_t bits, std::uint32_t& length) const
    {
        const std::uint32_t first = table[bits >> (16 - FIRST_BITS)];
        if (first != 0) {
            length = first >> 16;
            return first & 0xFFFF;
        }
        return decodeLong(bits, length);
    }

private:
    std::uint32_t decodeLong(std::uint32_t bits, std::uint32_t& length) const;

    // length << 16 | entry; 0 where no short code begins.
    std::array<std::uint32_t, 1u << FIRST_BITS> table{};
    std::array<Coefficient, 1u << FIRST_BITS> coefficients{};
    // For each longer length: its first code, how many and the first entry.
    std::uint32_t firstCode[17] = {};
    std::uint32_t codes[17] = {};
    std::uint32_t firstEntry[17] = {};
};

} // namespace ZARV::Jpeg
