/*
 * Assembles unsigned integers from single bytes, most significant first, once the whole range is
 * known to lie in the block.
 */
#include "framework/core/ByteReader.h"

#include "framework/core/Exception.h"

namespace ZARV {

std::uint32_t ByteReader::read(std::size_t at, std::size_t bytes) const
{
    // Subtracting from size cannot overflow, as at + bytes could.
    if (at > size || size - at < bytes)
        throw BoundException<std::uint64_t>(std::uint64_t(at) + bytes, size);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t from = order == ByteOrder::little ? bytes - 1 - i : i;
        value = value << 8 | data[at + from];
    }
    return value;
}

} // namespace ZARV
