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

LosslessBitReader::LosslessBitReader(SourceWindow& window)
    : window(&window), data(nullptr), size(0), total(window.size())
{
}

void LosslessBitReader::refillSlowly()
{
    if (base + size < total) {
        // A span holds at least LOOKAHEAD bytes, more than a refill takes, or all to the end.
        base += next;
        next = 0;
        size = std::size_t(window->span(base, data));
        refill();
        return;
    }
    while (count <= 56) {
        const std::uint64_t byte = next < size ? data[next] : 0;
        buffer |= byte << count;
        ++next;
        count += 8;
    }
}

} // namespace ZARV::Webp
