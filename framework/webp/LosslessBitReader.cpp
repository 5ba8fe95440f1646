/*
 * Holds the bit reader's error exits and its bytewise refill near the end, where missing bytes
 * become zeros that overrun() can count.
 */
#include "framework/webp/LosslessBitReader.h"

#include "framework/webp/Failure.h"

namespace ZARV::Webp {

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

void LosslessBitReader::refillAtEnd()
{
    // At 56 bits one more byte still fits.
    while (count <= 56) {
        const std::uint64_t byte = next < size ? data[next] : 0;
        buffer |= byte << count;
        ++next;
        count += 8;
    }
}

} // namespace ZARV::Webp
