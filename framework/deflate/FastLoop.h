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
};

} // namespace ZARV::Deflate
