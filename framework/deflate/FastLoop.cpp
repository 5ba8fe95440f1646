#include "framework/deflate/FastLoop.h"

#include <cstring>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t LITERAL_ROOT_BITS = FastLoop::LITERAL_ROOT_BITS;
// Literal entries decoded from one refill of at least 56 bits, leaving the
// root bits of the entry after them: each takes at most LITERAL_ROOT_BITS.
constexpr std::uint32_t LITERAL_RUN = 56 / LITERAL_ROOT_BITS - 1;

// Where the processor has them, shifts by a register's count take one step
// without the flags; the decoding is the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define COUNTED_SHIFTS __attribute__((target_clones("bmi2", "default")))
#else
#define COUNTED_SHIFTS
#endif

} // namespace

COUNTED_SHIFTS void FastLoop::run(LocalBits& state, InflateOutput& output, std::uint32_t limit, const PackedTable& literalTable,
                   const PackedTable& distanceTable, const PrefixTable& slowDistances)
{
    InflateOutput::Span span = output.span(limit);
    if (span.last == nullptr) {
        return;
    }
    // All in locals, which the bytes written cannot alias.
    const PackedTable::View literals = literalTable.view();
    const PackedTable::View distances = distanceTable.view();
    std::uint64_t bits = state.hold;
    std::uint32_t available = state.count;
    const std::uint8_t* in = state.next;
    const std::uint8_t* inEnd = state.end;
    std::uint8_t* out = span.next;
    auto take = [&](std::uint32_t wanted) {
        const std::uint32_t value = std::uint32_t(bits & ((std::uint64_t(1) << wanted) - 1));
        bits >>= wanted;
        available -= wanted;
        return value;
    };
    // Bits above `available` are those of the next bytes, so that adding
    // them again changes nothing; the bits already there stay as they are,
    // and with them an entry looked up before the refill.
    auto more = [&] {
        if (inEnd - in < 8 || out > span.last) {
            return false;
        }
        bits |= BitReader::word(in) << available;
        in += (63 - available) >> 3;
        available |= 56;
        return true;
    };
    // The entry of the next symbol is looked up while at least the root
    // bits remain, before the refill and the copy of a match, so that
    // neither waits on the other.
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
                break;
            }
            continue;
        }
        if (entry & (PackedTable::END | PackedTable::SLOW)) {
            break;
        }
        take(PackedTable::codeBits(entry));
        const std::uint32_t length = PackedTable::base(entry) + take(PackedTable::extraBits(entry));
        entry = distances.lookup(bits);
        if (entry & PackedTable::SLOW) {
            state.hold = bits & ((std::uint64_t(1) << available) - 1);
            state.count = available;
            state.next = in;
            output.moveTo(out);
            state.match(output, length, slowDistances);
            span = output.span(limit);
            if (span.last == nullptr) {
                return;
            }
            bits = state.hold;
            available = state.count;
            in = state.next;
            inEnd = state.end;
            out = span.next;
            if (!more()) {
                break;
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
            break;
        }
    }
    state.hold = bits & ((std::uint64_t(1) << available) - 1);
    state.count = available;
    state.next = in;
    output.moveTo(out);
}

} // namespace ZARV::Deflate
