#pragma once

#include <algorithm>
#include <cstdint>

namespace ZARV::Deflate {

// The code lengths of a prefix code as DEFLATE and WebP lossless send them,
// themselves prefix-coded: symbols 0 to 15 are lengths, 16 repeats the
// previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 11 to 138.
// The formats differ only in what 16 repeats.
struct CodeLengthGrammar {
    static constexpr std::uint32_t NO_PREVIOUS = 0xFFFFFFFF;
    // What 16 repeats before any length; NO_PREVIOUS refuses it there.
    std::uint32_t firstPrevious;
    // Whether 16 repeats the last length other than 0 rather than the last.
    bool previousSkipsZeros;
};

enum class CodeLengthFault { RepeatBeforeFirst, InvalidSymbol, BeyondTheEnd };

// Reads `wanted` lengths into `lengths`, or fewer when `symbols` code length
// symbols run out first, leaving the rest as they are. `decode()` gives the
// next code length symbol, `readBits(n)` n extra bits; `refuse(fault)` must
// not return.
template <class Decode, class ReadBits, class Refuse>
void readCodeLengths(std::uint8_t* lengths, std::uint32_t wanted, std::uint32_t symbols,
                     const CodeLengthGrammar& grammar, Decode decode, ReadBits readBits, Refuse refuse)
{
    std::uint32_t previous = grammar.firstPrevious;
    for (std::uint32_t at = 0; at < wanted && symbols > 0; --symbols) {
        const std::uint32_t symbol = decode();
        std::uint32_t value = symbol;
        std::uint32_t repeat = 1;
        if (symbol == 16) {
            if (previous == CodeLengthGrammar::NO_PREVIOUS) {
                refuse(CodeLengthFault::RepeatBeforeFirst);
            }
            value = previous;
            repeat = 3 + readBits(2);
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + readBits(3);
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + readBits(7);
        } else if (symbol > 18) {
            refuse(CodeLengthFault::InvalidSymbol);
        }
        if (repeat > wanted - at) {
            refuse(CodeLengthFault::BeyondTheEnd);
        }
        std::fill_n(lengths + at, repeat, std::uint8_t(value));
        at += repeat;
        if (value != 0 || !grammar.previousSkipsZeros) {
            previous = value;
        }
    }
}

} // namespace ZARV::Deflate
