#pragma once

#include "framework/deflate/BitReader.h"
#include "framework/deflate/InflateOutput.h"
#include "framework/deflate/PackedTable.h"
#include "framework/deflate/PrefixCode.h"
#include "framework/stream/Buffer.h"

#include <cstdint>
#include <vector>

namespace ZARV {

class ReadStream;

namespace Deflate {

// DEFLATE decoder.
class Inflater {
public:
    static constexpr std::uint32_t NO_LIMIT = 0xFFFFFFFF;

    Inflater();

    // Decodes one DEFLATE stream from the stream's position, appending to
    // `output`, and leaves the stream right after its last byte. Returns
    // false, leaving the rest unread, as soon as the output grows past
    // `limit` bytes, so that a caller who knows the size to expect need not
    // let hostile data inflate without bound.
    // The whole output is the history window.
    bool inflate(ReadStream& stream, IncrementalBuffer& output, std::uint32_t limit = NO_LIMIT);
    // The same, handing the output to `sink` in pieces and keeping no more
    // than a window of it; the limit is checked as above.
    bool inflate(ReadStream& stream, InflateSink& sink, std::uint32_t limit = NO_LIMIT);

    // Decodes every symbol by the general step alone, the plain form the
    // fast loop is checked against. For tests.
    void usePlainPath(bool on) { plain = on; }

private:
    using Output = InflateOutput;

    // The codes of a block, walked by the general step and packed for the
    // decoding loop, which resolves all but the longest codes: the general
    // step needs no larger root than the packed one.
    struct Tables {
        Tables(std::uint32_t literalBits, std::uint32_t distanceBits, std::uint32_t packedLiteralBits,
               std::uint32_t packedDistanceBits)
            : literals(literalBits), distances(distanceBits), packedLiteralBits(packedLiteralBits),
              packedDistanceBits(packedDistanceBits)
        {
        }
        void pack(const PrefixCode& literalCode, const PrefixCode& distanceCode);

        PrefixTable literals;
        PrefixTable distances;
        std::uint32_t packedLiteralBits;
        std::uint32_t packedDistanceBits;
        PackedTable packedLiterals;
        PackedTable packedDistances;
    };

    bool inflate(ReadStream& stream, Output& output, std::uint32_t limit);
    void readDynamicTables(BitReader& bits);
    bool inflateBlock(BitReader& bits, Output& output, std::uint32_t limit, const Tables& tables);

    IncrementalBuffer piece;
    IncrementalBuffer window;
    PrefixCode lengths;
    std::vector<std::uint8_t> sequence;
    PrefixCode literalLengths;
    PrefixCode distanceLengths;
    PrefixTable codeLengthTable;
    Tables fixed;
    Tables dynamic;
    bool plain = false;
};

} // namespace Deflate
} // namespace ZARV
