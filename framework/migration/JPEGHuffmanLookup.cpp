/*
 * Turns a Huffman code into a direct table for codes of up to FIRST_BITS bits and, for longer
 * ones, a range of consecutive codes per length.
 */
#include "framework/migration/JPEGHuffmanLookup.h"

namespace ZARV::Migration::JPEG {

void JPEGHuffmanLookup::build(const HuffmanCode& code)
{
    table.fill(0);
    for (std::uint32_t length = 0; length <= 16; ++length)
        codes[length] = 0;
    for (std::uint32_t entry = 0; entry < code.entries.size(); ++entry) {
        const std::uint32_t length = code.entries[entry].length;
        // Entries hold their codes bit-reversed.
        std::uint32_t canonical = 0;
        for (std::uint32_t bit = 0; bit < length; ++bit)
            canonical = (canonical << 1) | ((code.entries[entry].code >> bit) & 1);
        if (length <= FIRST_BITS) {
            const std::uint32_t spread = FIRST_BITS - length;
            // Every value of the bits after a short code leads to its entry: with two spare bits,
            // code 101 fills slots 10100 to 10111.
            for (std::uint32_t low = 0; low < (1u << spread); ++low)
                table[canonical << spread | low] = length << 16 | entry;
        } else if (codes[length]++ == 0) {
            // One start per length is enough only while equal lengths have consecutive codes in
            // entry order, as canonical codes do.
            firstCode[length] = canonical;
            firstEntry[length] = entry;
        }
    }
}

std::uint32_t JPEGHuffmanLookup::decodeLong(std::uint32_t bits, std::uint32_t& length) const
{
    // Expects 16 bits, the first one highest, and leaves the matched length in length.
    for (length = FIRST_BITS + 1; length <= 16; ++length) {
        const std::uint32_t prefix = bits >> (16 - length);
        if (codes[length] != 0 && prefix >= firstCode[length] && prefix - firstCode[length] < codes[length])
            return firstEntry[length] + prefix - firstCode[length];
    }
    return EMPTY;
}

} // namespace ZARV::Migration::JPEG
