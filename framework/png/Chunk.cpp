/*
 * Holds the PNG file signature, the stored field order of the image header and the checksum of a
 * chunk.
 */
#include "framework/png/Chunk.h"

#include "framework/stream/Crc32.h"

namespace ZARV::Png {

const std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

void IHDR::serialize(Serialization& serialization)
{
    serialization(width)(height)(bitDepth)(colorType)(compression)(filter)(interlace);
}

// Covers type and data but not the chunk's length field; the reset drops whatever crc held before.
std::uint32_t chunkCrc(Crc32& crc, const std::uint8_t type[4], const std::uint8_t* data, std::uint32_t length)
{
    crc.reset(0xFFFFFFFF);
    crc.update(type, 4);
    crc.update(data, length);
    return ~crc.value();
}

} // namespace ZARV::Png
