/*
 * Turns a code's description in the stream into the lookup table that decoding uses. read()
 * gathers one length per symbol and hands them to build(), which checks them, derives canonical
 * codes and fills the table; in the longer form a local PrefixCode is built first to decode the
 * lengths themselves. Second tables follow the root in the same vector and are found by offset.
 * build() rejects bad lengths before it touches the table.
 */
#include "framework/webp/PrefixCode.h"

#include <algorithm>

namespace ZARV::Webp {

namespace {

constexpr unsigned ROOT_BITS = 10;
constexpr std::uint32_t CODE_LENGTH_CODES = 19;
// The stream lists lengths in this order and may stop early, leaving the rest 0: with four listed,
// only symbols 17, 18, 0 and 1 can have codes.
constexpr std::uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_CODES] = {17, 18, 0, 1,  2,  3,  4,  5,  16, 6,
                                                               7,  8,  9, 10, 11, 12, 13, 14, 15};

// Canonical codes have their first bit highest, but decoding indexes the table with the first bit
// lowest, so 110 must be stored as 011.
std::uint32_t reversed(std::uint32_t code, unsigned length)
{
    std::uint32_t result = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1)
        result = result << 1 | (code & 1);
    return result;
}

} // namespace

bool PrefixCode::build(const std::uint8_t* lengths, std::uint32_t alphabet)
{
    std::uint32_t counts[MAX_LENGTH + 1] = {};
    std::uint32_t used = 0, last = 0;
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        if (lengths[s] > MAX_LENGTH)
            return false;
        ++counts[lengths[s]];
        if (lengths[s] != 0) {
            ++used;
            last = s;
        }
    }
    if (used == 0)
        return false;
    // The symbol's stated length is ignored: a mask of 0 always finds the one entry, whose length
    // of 0 consumes nothing.
    if (used == 1) {
        rootBits = 0;
        rootMask = 0;
        table.assign(1, Entry{std::uint16_t(last), 0});
        return true;
    }
    // Kraft's sum in units of 2^-15 must fill the code space exactly.
    std::uint32_t space = 0;
    unsigned longest = 0;
    for (unsigned length = 1; length <= MAX_LENGTH; ++length) {
        // Lengths 1, 2, 2 add 16384 + 8192 + 8192 = 32768, a full space. Less would leave bit
        // patterns without a symbol, more would make codes overlap.
        space += counts[length] << (MAX_LENGTH - length);
        if (counts[length] != 0)
            longest = length;
    }
    if (space != 1u << MAX_LENGTH)
        return false;

    // Canonical codes: shorter first, equal lengths in symbol order.
    std::uint32_t nextCode[MAX_LENGTH + 2] = {};
    // For lengths 1, 2, 2 the first code of length 2 is (0 + 1) << 1 = 10 in binary, giving 0, 10
    // and 11. The last pass writes one past MAX_LENGTH, hence the array's extra element.
    for (unsigned length = 1; length <= MAX_LENGTH; ++length)
        nextCode[length + 1] = (nextCode[length] + counts[length]) << 1;
    rootBits = std::min(longest, ROOT_BITS);
    rootMask = (1u << rootBits) - 1;
    const std::uint32_t rootSize = 1u << rootBits;
    std::vector<std::uint32_t> codes(alphabet);
    // The longest code below each root entry sizes its second table.
    std::vector<std::uint8_t> deepest(rootSize, 0);
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        const unsigned length = lengths[s];
        if (length == 0)
            continue;
        codes[s] = reversed(nextCode[length]++, length);
        if (length > rootBits) {
            std::uint8_t& d = deepest[codes[s] & rootMask];
            d = std::max<std::uint8_t>(d, std::uint8_t(length));
        }
    }
    table.assign(rootSize, Entry{});
    for (std::uint32_t r = 0; r < rootSize; ++r)
        if (deepest[r] != 0) {
            const unsigned extra = deepest[r] - rootBits;
            // The table's size before it grows is the new second table's offset, so the link must
            // be written first. A longest code of 13 bits under a 10-bit root gets 8 entries and
            // length 16 + 3.
            table[r] = Entry{std::uint16_t(table.size()), std::uint16_t(LINK + extra)};
            table.resize(table.size() + (std::size_t(1) << extra));
        }
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        const unsigned length = lengths[s];
        if (length == 0)
            continue;
        const Entry entry{std::uint16_t(s), std::uint16_t(length)};
        if (length <= rootBits) {
            // The bits after a short code can be anything, so its entry repeats for each value of
            // them: code 01 in a root of 8 fills entries 1 and 5.
            for (std::uint32_t i = codes[s]; i < rootSize; i += 1u << length)
                table[i] = entry;
            continue;
        }
        const Entry link = table[codes[s] & rootMask];
        const unsigned extra = link.length - LINK;
        // The same repetition within the second table, indexed by the bits beyond the root. The
        // entry keeps the full length, as decoding drops the whole code at once.
        for (std::uint32_t i = codes[s] >> rootBits; i < (1u << extra); i += 1u << (length - rootBits))
            table[link.symbol + i] = entry;
    }
    return true;
}

void PrefixCode::read(LosslessBitReader& bits, std::uint32_t alphabet)
{
    std::vector<std::uint8_t> lengths(alphabet, 0);
    if (bits.read(1)) {
        // One or two symbols listed, each of one bit when there are two.
        const std::uint32_t symbols = bits.read(1) + 1;
        // A symbol beyond a short alphabet (distances) is no symbol of the code.
        const std::uint32_t first = bits.read(bits.read(1) ? 8 : 1);
        if (first < alphabet)
            lengths[first] = 1;
        // If both symbols are the same, or one is out of range, a single symbol is left and its
        // code takes no bits.
        if (symbols == 2) {
            const std::uint32_t second = bits.read(8);
            if (second < alphabet)
                lengths[second] = 1;
        }
    } else {
        std::uint8_t codeLengthLengths[CODE_LENGTH_CODES] = {};
        const std::uint32_t listed = bits.read(4) + 4;
        for (std::uint32_t i = 0; i < listed; ++i)
            codeLengthLengths[CODE_LENGTH_ORDER[i]] = std::uint8_t(bits.read(3));
        PrefixCode lengthCode;
        if (!lengthCode.build(codeLengthLengths, CODE_LENGTH_CODES))
            bits.refuse("invalid code length code");
        // Counts the length codes still to be read, not symbols, so a repeat uses up one however
        // many lengths it sets. Symbols not reached keep length 0.
        std::uint32_t remaining = alphabet;
        if (bits.read(1)) {
            const unsigned width = 2 + 2 * bits.read(3);
            remaining = 2 + bits.read(width);
            if (remaining > alphabet)
                bits.refuse("more code lengths than symbols");
        }
        // A repeat before any non-zero length copies 8; later ones copy the last non-zero length,
        // even across zeros.
        std::uint8_t previous = 8;
        for (std::uint32_t s = 0; s < alphabet && remaining > 0; --remaining) {
            const std::uint32_t symbol = lengthCode.decode(bits);
            if (symbol < 16) {
                lengths[s++] = std::uint8_t(symbol);
                if (symbol != 0)
                    previous = std::uint8_t(symbol);
                continue;
            }
            std::uint32_t repeat;
            std::uint8_t value = 0;
            if (symbol == 16) {
                repeat = 3 + bits.read(2);
                value = previous;
            } else if (symbol == 17) {
                repeat = 3 + bits.read(3);
            } else {
                repeat = 11 + bits.read(7);
            }
            // Must precede the fill, which would otherwise write past `lengths`; s is below
            // `alphabet` here, so the subtraction cannot wrap.
            if (repeat > alphabet - s)
                bits.refuse("code lengths repeat beyond the alphabet");
            std::fill_n(lengths.begin() + s, repeat, value);
            s += repeat;
        }
    }
    bits.check();
    if (!build(lengths.data(), alphabet))
        bits.refuse("invalid prefix code");
}

} // namespace ZARV::Webp
