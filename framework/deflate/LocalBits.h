#pragma once

#include "framework/deflate/BitReader.h"
#include "framework/deflate/Failure.h"
#include "framework/deflate/Format.h"
#include "framework/deflate/InflateOutput.h"
#include "framework/deflate/PrefixCode.h"

#include <cstdint>

namespace ZARV::Deflate {

// The reader's state in locals for the decoding loop. Every byte written to
// the output might, for the compiler, be one of the reader's own, so state
// kept there would be stored and loaded again for each byte; locals whose
// address never escapes stay in registers. The state goes back to the
// reader around every call that may read further.
class LocalBits {
public:
    explicit LocalBits(BitReader& reader) : reader(reader) { load(); }

    void refill()
    {
        if (end - next >= 8) {
            BitReader::refillWord(hold, count, next);
        } else {
            store();
            reader.refill();
            load();
        }
    }

    std::uint32_t bits(std::uint32_t wanted)
    {
        if (count < wanted) {
            store();
            const std::uint32_t value = reader.bits(wanted);
            load();
            return value;
        }
        return take(wanted);
    }

    std::uint32_t decode(const PrefixTable& table)
    {
        const PrefixTable::Entry entry = table.lookup(hold);
        if (entry.length != 0 && entry.length <= count) {
            hold >>= entry.length;
            count -= entry.length;
            return entry.symbol;
        }
        store();
        const std::uint32_t symbol = table.decodeSlowly(reader);
        load();
        return symbol;
    }

    // The distance of a match and its copy, after its length.
    void match(InflateOutput& out, std::uint32_t length, const PrefixTable& distances)
    {
        const std::uint32_t code = decode(distances);
        if (code > LAST_DISTANCE_SYMBOL) {
            fail("Invalid code word in distance code. ");
        }
        const Base& distance = DISTANCES[code];
        out.copy(distance.value + bits(distance.extraBits), length);
    }

    void store()
    {
        reader.hold = hold;
        reader.count = count;
        reader.next = next;
    }

private:
    friend class FastLoop;

    // The next `wanted` bits, which are there.
    std::uint32_t take(std::uint32_t wanted)
    {
        const std::uint32_t value = std::uint32_t(hold & ((std::uint64_t(1) << wanted) - 1));
        hold >>= wanted;
        count -= wanted;
        return value;
    }

    void load()
    {
        hold = reader.hold;
        count = reader.count;
        next = reader.next;
        end = reader.end;
    }

    BitReader& reader;
    std::uint64_t hold;
    std::uint32_t count;
    const std::uint8_t* next;
    const std::uint8_t* end;
};

} // namespace ZARV::Deflate
