#pragma once

#include "framework/stream/BufferStream.h"
#include "framework/stream/Serialization.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

// Serialized form of an object, and the little-endian bytes of 32-bit values,
// so tests can state a wire form as a list of numbers.
inline std::string wireBytes(ZARV::Serializable& object)
{
    ZARV::IncrementalBuffer buffer;
    ZARV::BufferStream stream(buffer);
    ZARV::serializeTo(stream, object);
    return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size());
}

inline std::string words(std::initializer_list<std::uint32_t> values)
{
    std::string result;
    for (std::uint32_t value : values)
        for (unsigned shift = 0; shift < 32; shift += 8)
            result += char((value >> shift) & 0xFF);
    return result;
}

inline std::string floats(std::initializer_list<float> values)
{
    std::string result;
    for (float value : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        result += words({bits});
    }
    return result;
}

inline void readWire(const std::string& bytes, ZARV::Serializable& object)
{
    ZARV::BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::deserializeFrom(stream, object);
}
