#include "framework/deflate/FastLoop.h"

#include <cstring>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t LITERAL_ROOT_BITS = FastLoop::LITERAL_ROOT_BITS;
// Literal entries decoded from one refill of at least 56 bits, leaving the
// root bits of the entry after them: each takes at most LITERAL_ROOT_BITS.
constexpr std::uint32_t LITERAL_RUN = 56 / LITERAL_ROOT_BITS - 1;

} // namespace

void FastLoop::run(LocalBits& state, InflateOutput& output, std::uint32_t limit, const PackedTable& literalTable,
                   const PackedTable& distanceTable, const PrefixTable& slowDistances)
{
    FastLoop loop(state, output, limit);
    if (loop.span.last == nullptr) {
        return;
    }
    loop.load();
    // The tables' words in locals too, which the bytes written cannot alias.
    loop.decode(literalTable.view(), distanceTable.view(), slowDistances);
    loop.store();
}

[[gnu::always_inline]] inline FastLoop::FastLoop(LocalBits& state, InflateOutput& output, std::uint32_t limit)
    : state(state), output(output), limit(limit), span(output.span(limit))
{
}

// The entry of the next symbol is looked up while at least the root bits
// remain, before the refill and the copy of a match, so that neither waits
// on the other.
[[gnu::always_inline]] inline void FastLoop::decode(const PackedTable::View& literals,
                                                    const PackedTable::View& distances,
                                                    const PrefixTable& slowDistances)
{
    if (!more()) {
        return;
    }
    std::uint32_t entry = literals.lookup(bits);
    for (;;) {
        if (entry & PackedTable::LITERAL) {
            // Literal entries while the root bits of the next remain.
            for (std::uint32_t run = 0; run < LITERAL_RUN && (entry & PackedTable::LITERAL); ++run) {
                const std::uint16_t pair = std::uint16_t(PackedTable::base(entry));
                std::memcpy(out, &pair, 2);
                out += PackedTable::extraBits(entry);
                take(PackedTable::codeBits(entry));
                entry = literals.lookup(bits);
            }
            if (!more()) {
                return;
            }
            continue;
        }
        if (entry & (PackedTable::END | PackedTable::SLOW)) {
            return;
        }
        take(PackedTable::codeBits(entry));
        const std::uint32_t length = PackedTable::base(entry) + take(PackedTable::extraBits(entry));
        entry = distances.lookup(bits);
        if (entry & PackedTable::SLOW) {
            if (!slowMatch(length, slowDistances) || !more()) {
                return;
            }
            entry = literals.lookup(bits);
            continue;
        }
        take(PackedTable::codeBits(entry));
        const std::uint32_t distance = PackedTable::base(entry) + take(PackedTable::extraBits(entry));
        if (distance > std::uint64_t(out - span.first)) {
            fail("Back reference refer beyond beginning of buffer. ");
        }
        entry = literals.lookup(bits);
        copyMatch(out, distance, length);
        out += length;
        if (!more()) {
            return;
        }
    }
}

// Bits above `available` are those of the next bytes, so that adding them
// again changes nothing; the bits already there stay as they are, and with
// them an entry looked up before the refill.
[[gnu::always_inline]] inline bool FastLoop::more()
{
    if (inEnd - in < 8 || out > span.last) {
        return false;
    }
    bits |= BitReader::word(in) << available;
    in += (63 - available) >> 3;
    available |= 56;
    return true;
}

[[gnu::always_inline]] inline std::uint32_t FastLoop::take(std::uint32_t wanted)
{
    const std::uint32_t value = std::uint32_t(bits & ((std::uint64_t(1) << wanted) - 1));
    bits >>= wanted;
    available -= wanted;
    return value;
}

// A distance the packed table leaves to the general walk, and its match;
// false when no room for another longest match is left.
[[gnu::always_inline]] inline bool FastLoop::slowMatch(std::uint32_t length, const PrefixTable& slowDistances)
{
    store();
    state.match(output, length, slowDistances);
    span = output.span(limit);
    load();
    return span.last != nullptr;
}

[[gnu::always_inline]] inline void FastLoop::load()
{
    bits = state.hold;
    available = state.count;
    in = state.next;
    inEnd = state.end;
    out = span.next;
}

[[gnu::always_inline]] inline void FastLoop::store()
{
    state.hold = bits & ((std::uint64_t(1) << available) - 1);
    state.count = available;
    state.next = in;
    output.moveTo(out);
}

} // namespace ZARV::Deflate
