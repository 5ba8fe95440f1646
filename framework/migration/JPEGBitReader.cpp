/*
 * Hands out bits of a byte stream from the top of each byte down, fetching a byte only when the
 * last is used up, and turns magnitude bits into signed values.
 */
#include "framework/migration/JPEGBitReader.h"

#include "framework/core/Exception.h"

namespace ZARV::Migration::JPEG {

std::uint32_t JPEGBitReader::bit()
{
    if (remaining == 0) {
        source->read(&current, 1);
        remaining = 8;
    }
    --remaining;
    return (current >> remaining) & 1;
}

std::uint32_t JPEGBitReader::receive(std::uint32_t n)
{
    if (n > 32)
        throw BoundException<unsigned int>(n, 32);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        value = (value << 1) | bit();
    return value;
}

// For s = 3, v = 5 stays 5, while v = 2 is below 4 and becomes 2 - 8 + 1 = -5.
std::int32_t extend(std::uint32_t v, std::uint32_t s)
{
    if (s > 0 && s <= 32 && v < (std::uint64_t(1) << (s - 1)))
        v = std::uint32_t(std::uint64_t(v) - (std::uint64_t(1) << s) + 1);
    return std::int32_t(v);
}

} // namespace ZARV::Migration::JPEG
