#pragma once

#include <cstddef>
#include <cstdint>

namespace ZARV {

enum class ByteOrder { little, big };

// Unsigned integers of 16, 24 and 32 bits at offsets in a block of bytes, in
// the block's byte order. A read that would reach past the block raises a
// BoundException, so that a length check missed by the caller cannot read
// outside.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, ByteOrder order = ByteOrder::little)
        : data(data), size(size), order(order)
    {
    }

    std::uint32_t u16(std::size_t at) const { return read(at, 2); }
    std::uint32_t u24(std::size_t at) const { return read(at, 3); }
    std::uint32_t u32(std::size_t at) const { return read(at, 4); }

private:
    std::uint32_t read(std::size_t at, std::size_t bytes) const;

    const std::uint8_t* data;
    std::size_t size;
    ByteOrder order;
};

} // namespace ZARV
