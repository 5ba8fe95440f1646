#pragma once

#include "framework/stream/SourceWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZARV::Webp {

// Bits of a lossless bitstream, least significant first. Past the last byte
// the reader supplies zeros and counts them, so that decoding can run on
// without a test per bit and learn afterwards whether it read beyond the data.
class LosslessBitReader {
public:
    LosslessBitReader(const std::uint8_t* data, std::size_t size) : data(data), size(size), total(size) {}
    // The window's bytes, taken as it slides along them.
    explicit LosslessBitReader(SourceWindow& window);

    // The next n bits (n at most 32), first one lowest.
    std::uint32_t read(unsigned n)
    {
        if (count < n)
            refill();
        const std::uint32_t value = std::uint32_t(buffer & ((std::uint64_t(1) << n) - 1));
        buffer >>= n;
        count -= n;
        return value;
    }
    // At least 32 upcoming bits, first one lowest, without using them up.
    std::uint64_t peek()
    {
        fill();
        return buffer;
    }
    // Makes sure of 32 bits in the buffer, so that two codes can follow
    // without a test each.
    void fill()
    {
        if (count < 32)
            refill();
    }
    // The upcoming bits after fill(), valid as far as a code needs.
    std::uint64_t filled() const { return buffer; }
    // Uses up bits looked at with peek(), at most 32.
    void drop(unsigned n)
    {
        buffer >>= n;
        count -= n;
    }

    // Whether more bits were used than the data holds.
    bool overrun() const { return (base + next) * 8 - count > total * 8; }
    // Refuses the data when it ended before what was read from it.
    void check() const;
    // Refuses the data for `fault`, or for ending early when it did: bits
    // past the end are no evidence of any other fault.
    [[noreturn]] void refuse(const std::string& fault) const;

private:
    void refill()
    {
        if (next + 8 > size) {
            refillSlowly();
            return;
        }
        std::uint64_t word = 0;
        for (unsigned i = 0; i < 8; ++i)
            word |= std::uint64_t(data[next + i]) << (8 * i);
        // Whole bytes only, as many as the buffer takes: at least 56 bits then.
        buffer |= word << count;
        next += (63 - count) >> 3;
        count |= 56;
    }
    // Slides the window on, or reads up to the end of the data.
    void refillSlowly();

    SourceWindow* window = nullptr;
    // The bytes in memory, which start at `base` of the `total` bytes.
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t base = 0, total;
    // Bytes of `data` taken into the buffer, counting the zeros past the end.
    std::uint64_t next = 0;
    std::uint64_t buffer = 0;
    unsigned count = 0;
};

} // namespace ZARV::Webp
