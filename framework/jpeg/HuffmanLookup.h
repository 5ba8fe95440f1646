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
    static constexpr std::uint32_t FIRST_BITS = 10;
    static constexpr std::uint32_t EMPTY = Deflate::PrefixTree::EMPTY;

    // An AC code and the value bits after it, when both fit in FIRST_BITS,
    // in one word that the decoding loop loads at once.
    class Coefficient {
    public:
        Coefficient() = default;
        Coefficient(std::int16_t value, std::uint32_t run, std::uint32_t bits, std::uint32_t endBits)
            : word(std::uint16_t(value) | run << 16 | bits << 20 | endBits << 25)
        {
        }
        std::int16_t value() const { return std::int16_t(word & 0xFFFF); }
        std::uint32_t run() const { return (word >> 16) & 15; }
        // Code and value bits; 0 where they do not fit.
        std::uint32_t bits() const { return (word >> 20) & 31; }
        // Where the bits begin an end of block (run 0, size 0): its length.
        std::uint32_t endBits() const { return word >> 25; }

    private:
        std::uint32_t word = 0;
    };

    // `code` as installed: entries in order of length, canonical codes
    // stored first bit highest.
    void build(const Deflate::PrefixCode& code);
    // For an AC table with these entry values (run and size): the
    // coefficients decoded at once. For a DC table (values are sizes): the
    // differences, with run 0. Needs build() first.
    void buildCoefficients(const std::vector<std::uint8_t>& values, bool differences);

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
