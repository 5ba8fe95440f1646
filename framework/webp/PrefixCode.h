#pragma once

#include "framework/deflate/PrefixCode.h"
#include "framework/webp/LosslessBitReader.h"

#include <cstdint>
#include <vector>

namespace ZARV::Webp {

// One prefix code of a lossless bitstream, read from the stream and decoded
// by table: the first up to 8 bits index a root table, longer codes go on
// in a second table sized to the longest code below their root entry.
class PrefixCode {
public:
    static constexpr unsigned MAX_LENGTH = 15;

    // Reads the code of an alphabet of `alphabet` symbols in either form the
    // format has (one or two symbols listed, or code lengths themselves
    // prefix-coded) and builds its table; refuses lengths that do not make a
    // complete code.
    void read(LosslessBitReader& bits, std::uint32_t alphabet);

    // The code from lengths, one per symbol (0 for unused). A code of a single
    // symbol takes no bits. Returns false unless the lengths form a complete code.
    bool build(const std::uint8_t* lengths, std::uint32_t alphabet);

    std::uint32_t decode(LosslessBitReader& bits) const
    {
        bits.fill();
        return decodeFilled(bits);
    }
    // Decodes from bits made sure of by fill(): 32 of them cover two codes.
    std::uint32_t decodeFilled(LosslessBitReader& bits) const
    {
        const std::uint64_t next = bits.filled();
        Entry entry = table[next & rootMask];
        if (entry.length > MAX_LENGTH)
            entry = table[entry.symbol + ((next >> rootBits) & ((1u << (entry.length - LINK)) - 1))];
        bits.drop(entry.length);
        return entry.symbol;
    }

    // The symbol of a code that takes no bits, or -1.
    std::int32_t onlySymbol() const { return rootBits == 0 ? table[0].symbol : -1; }

private:
    // A root entry of length LINK + n points to a second table of 2^n entries at `symbol`.
    static constexpr std::uint16_t LINK = 16;

    struct Entry {
        std::uint16_t symbol = 0;
        std::uint16_t length = 0;
    };

    void buildTable(const Deflate::PrefixCode& code);

    std::vector<Entry> table;
    unsigned rootBits = 0;
    std::uint32_t rootMask = 0;
};

} // namespace ZARV::Webp
