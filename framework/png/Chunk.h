#pragma once

#include "framework/core/CodecFailure.h"
#include "framework/stream/Serialization.h"

#include <cstdint>
#include <string>

namespace ZARV {

class Crc32;

namespace Png {

extern const std::uint8_t SIGNATURE[8];

// Image header, big endian on the wire.
class IHDR : public Serializable {
public:
    void serialize(Serialization& serialization) override;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colorType = 0;
    std::uint8_t compression = 0;
    std::uint8_t filter = 0;
    std::uint8_t interlace = 0;
};

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure fail{"png"};

// CRC of a chunk: over its type and its data.
std::uint32_t chunkCrc(Crc32& crc, const std::uint8_t type[4], const std::uint8_t* data, std::uint32_t length);

} // namespace Png
} // namespace ZARV
