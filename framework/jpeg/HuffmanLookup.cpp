/*
 * Builds and searches the tables that decode a Huffman code from 16 peeked bits. build() gives
 * each short code all the rows it begins and keeps longer codes as one range per length;
 * buildCoefficients() then reads those rows to join codes with their value bits. Both rely on the
 * codes being canonical and in order of length.
 */
#include "framework/jpeg/HuffmanLookup.h"

#include "framework/jpeg/BitReader.h"

namespace ZARV::Jpeg {

void HuffmanLookup::build(const Deflate::PrefixCode& code)
{
    table.fill(0);
    for (std::uint32_t length = 0; length <= 16; ++length)
        codes[length] = 0;
    for (std::uint32_t entry = 0; entry < code.entries.size(); ++entry) {
        const std::uint32_t length = code.entries[entry].length;
        const std::uint32_t canonical = code.entries[entry].code;
        if (length <= FIRST_BITS) {
            const std::uint32_t spread = FIRST_BITS - length;
            // The 3-bit code 101 has a spread of 7 and fills rows 640 to 767.
            for (std::uint32_t low = 0; low < (1u << spread); ++low)
                table[canonical << spread | low] = length << 16 | entry;
        } else if (codes[length]++ == 0) {
            firstCode[length] = canonical;
            firstEntry[length] = entry;
        }
    }
}

void HuffmanLookup::buildCoefficients(const std::vector<std::uint8_t>& values, bool differences)
{
    for (std::uint32_t bits = 0; bits < table.size(); ++bits) {
        Coefficient& coefficient = coefficients[bits];
        coefficient = Coefficient();
        const std::uint32_t first = table[bits];
        if (first == 0)
            continue;
        const std::uint32_t length = first >> 16;
        const std::uint32_t symbol = values[first & 0xFFFF];
        if (differences) {
            // Larger sizes are refused by the decoder that takes them apart.
            if (symbol <= 11 && length + symbol <= FIRST_BITS) {
                const std::uint32_t extra = (bits >> (FIRST_BITS - length - symbol)) & ((1u << symbol) - 1);
                coefficient = Coefficient(std::int16_t(symbol == 0 ? 0 : extend(extra, symbol)), 0, length + symbol, 0);
            }
            continue;
        }
        const std::uint32_t size = symbol & 15;
        // Size 0 has no value bits: an end of block keeps its length alone, and other runs without
        // a value stay empty for the slower path.
        if (symbol == 0)
            coefficient = Coefficient(0, 0, 0, length);
        // Sizes above 10 are refused by the decoder that takes them apart.
        if (size == 0 || size > 10 || length + size > FIRST_BITS)
            continue;
        // With a 4-bit code and size 3 the value bits are bits 5 to 3 of the row index.
        const std::uint32_t extra = (bits >> (FIRST_BITS - length - size)) & ((1u << size) - 1);
        coefficient = Coefficient(std::int16_t(extend(extra, size)), symbol >> 4, length + size, 0);
    }
}

// Codes of one length are consecutive, so the offset from the first code is also the offset from
// the first entry. If nothing matches, `length` is left at 17.
std::uint32_t HuffmanLookup::decodeLong(std::uint32_t bits, std::uint32_t& length) const
{
    for (length = FIRST_BITS + 1; length <= 16; ++length) {
        const std::uint32_t prefix = bits >> (16 - length);
        if (codes[length] != 0 && prefix >= firstCode[length] && prefix - firstCode[length] < codes[length])
            return firstEntry[length] + prefix - firstCode[length];
    }
    return EMPTY;
}

} // namespace ZARV::Jpeg
