#include "framework/webp/LosslessBitReader.h"

#include "framework/webp/Failure.h"

namespace ZARV::WebP {

void LosslessBitReader::check() const
{
    if (overrun())
        fail("lossless data ends early");
}

void LosslessBitReader::refuse(const std::string& fault) const
{
    check();
    fail(fault);
}

void LosslessBitReader::refill()
{
    if (next + 8 <= size) {
        std::uint64_t word = 0;
        for (unsigned i = 0; i < 8; ++i)
            word |= std::uint64_t(data[next + i]) << (8 * i);
        // Whole bytes only, as many as the buffer takes: at least 56 bits then.
        buffer |= word << count;
        next += (63 - count) >> 3;
        count |= 56;
        return;
    }
    while (count <= 56) {
        const std::uint64_t byte = next < size ? data[next] : 0;
        buffer |= byte << count;
        ++next;
        count += 8;
    }
}

} // namespace ZARV::WebP
