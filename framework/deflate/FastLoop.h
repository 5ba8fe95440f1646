#pragma once

#include "framework/deflate/InflateOutput.h"
#include "framework/deflate/LocalBits.h"
#include "framework/deflate/PackedTable.h"
#include "framework/deflate/PrefixCode.h"

#include <cstdint>

namespace ZARV::Deflate {

// The inflater's fast path over the packed tables; the general step of
// the inflater is the reference it must equal.
class FastLoop {
public:
    // Root bits of a dynamic block's packed literal/length table.
    static constexpr std::uint32_t LITERAL_ROOT_BITS = 12;

    // Decodes symbols while eight input bytes and the room for a longest
    // match remain, so that no symbol checks either alone. Stops before a
    // symbol whose entry is SLOW or END, leaving it to the general step;
    // a distance that is SLOW takes the general walk here.
    static void run(LocalBits& state, InflateOutput& output, std::uint32_t limit, const PackedTable& literalTable,
                    const PackedTable& distanceTable, const PrefixTable& slowDistances);

private:
    // The reader's and the output's state in a local object, whose address
    // never escapes, so that it stays in registers, as with LocalBits:
    // every step is inlined into run().
    FastLoop(LocalBits& state, InflateOutput& output, std::uint32_t limit);

    void decode(const PackedTable::View& literals, const PackedTable::View& distances,
                const PrefixTable& slowDistances);
    bool more();
    std::uint32_t take(std::uint32_t wanted);
    bool slowMatch(std::uint32_t length, const PrefixTable& slowDistances);
    void load();
    void store();

    LocalBits& state;
    InflateOutput& output;
    const std::uint32_t limit;
    InflateOutput::Span span;
    std::uint64_t bits = 0;
    std::uint32_t available = 0;
    const std::uint8_t* in = nullptr;
    const std::uint8_t* inEnd = nullptr;
    std::uint8_t* out = nullptr;
};

} // namespace ZARV::Deflate
