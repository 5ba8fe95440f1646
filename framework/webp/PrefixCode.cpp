#include "framework/webp/PrefixCode.h"

#include "framework/deflate/CodeLengths.h"

#include <algorithm>

namespace ZARV::Webp {

namespace {

// Small enough that the tables of a picture with hundreds of codes stay
// in the caches and take little memory.
constexpr unsigned ROOT_BITS = 8;
constexpr std::uint32_t CODE_LENGTH_CODES = 19;
// The stream lists lengths in this order and may stop early, leaving the rest 0: with four listed,
// only symbols 17, 18, 0 and 1 can have codes.
constexpr std::uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_CODES] = {17, 18, 0, 1,  2,  3,  4,  5,  16, 6,
                                                               7,  8,  9, 10, 11, 12, 13, 14, 15};

} // namespace

bool PrefixCode::build(const std::uint8_t* lengths, std::uint32_t alphabet)
{
    Deflate::PrefixCode code(alphabet);
    unsigned longest = 0;
    std::uint32_t last = 0;
    for (std::uint32_t s = 0; s < alphabet; ++s) {
        if (lengths[s] > MAX_LENGTH)
            return false;
        code.entries[s].length = lengths[s];
        longest = std::max<unsigned>(longest, lengths[s]);
        if (lengths[s] != 0)
            last = s;
    }
    const std::uint32_t used = code.used();
    if (used == 0)
        return false;
    if (used == 1) {
        rootBits = 0;
        rootMask = 0;
        table.assign(1, Entry{std::uint16_t(last), 0});
        return true;
    }
    if (code.fill() != Deflate::PrefixCode::Fill::Complete)
        return false;
    code.assignCodes();
    rootBits = std::min(longest, ROOT_BITS);
    rootMask = (1u << rootBits) - 1;
    buildTable(code);
    return true;
}

// A second table below each root entry that longer codes start with, sized
// to the longest of them.
void PrefixCode::buildTable(const Deflate::PrefixCode& code)
{
    const std::uint32_t rootSize = 1u << rootBits;
    std::vector<std::uint8_t> deepest(rootSize, 0);
    for (const Deflate::PrefixCode::Entry& entry : code.entries)
        if (entry.length > rootBits) {
            std::uint8_t& d = deepest[entry.code & rootMask];
            d = std::max<std::uint8_t>(d, std::uint8_t(entry.length));
        }
    // Sized once: a picture holds thousands of codes, and growing by
    // doubling would leave each up to half empty.
    std::size_t size = rootSize;
    for (std::uint32_t r = 0; r < rootSize; ++r)
        if (deepest[r] != 0)
            size += std::size_t(1) << (deepest[r] - rootBits);
    table.assign(size, Entry{});
    std::size_t second = rootSize;
    for (std::uint32_t r = 0; r < rootSize; ++r)
        if (deepest[r] != 0) {
            const unsigned extra = deepest[r] - rootBits;
            table[r] = Entry{std::uint16_t(second), std::uint16_t(LINK + extra)};
            second += std::size_t(1) << extra;
        }
    for (std::uint32_t s = 0; s < code.entries.size(); ++s) {
        const std::uint32_t length = code.entries[s].length;
        const std::uint32_t bitsOfCode = code.entries[s].code;
        if (length == 0)
            continue;
        const Entry entry{std::uint16_t(s), std::uint16_t(length)};
        if (length <= rootBits) {
            for (std::uint32_t i = bitsOfCode; i < rootSize; i += 1u << length)
                table[i] = entry;
            continue;
        }
        const Entry link = table[bitsOfCode & rootMask];
        const unsigned extra = link.length - LINK;
        for (std::uint32_t i = bitsOfCode >> rootBits; i < (1u << extra); i += 1u << (length - rootBits))
            table[link.symbol + i] = entry;
    }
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
        std::uint32_t remaining = alphabet;
        if (bits.read(1)) {
            const unsigned width = 2 + 2 * bits.read(3);
            remaining = 2 + bits.read(width);
            if (remaining > alphabet)
                bits.refuse("more code lengths than symbols");
        }
        // Repeats of the previous length start from 8 and skip zeros.
        Deflate::readCodeLengths(
            lengths.data(), alphabet, remaining, Deflate::CodeLengthGrammar{8, true},
            [&] { return lengthCode.decode(bits); }, [&](std::uint32_t count) { return bits.read(count); },
            [&](Deflate::CodeLengthFault) { bits.refuse("code lengths repeat beyond the alphabet"); });
    }
    bits.check();
    if (!build(lengths.data(), alphabet))
        bits.refuse("invalid prefix code");
}

} // namespace ZARV::Webp
