#include "fuzz/PictureFuzz.h"

#include "framework/png/Chunk.h"
#include "framework/stream/Crc32.h"

#include <cstring>
#include <vector>

namespace {

// Chunk CRCs stop nearly every mutation at the first chunk it touches. The
// copy gets the right CRC for every complete chunk, so that mutations of the
// chunk contents reach the decoder.
std::vector<std::uint8_t> withChunkCrcs(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> copy(data, data + size);
    ZARV::Crc32 crc;
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint32_t length = std::uint32_t(copy[at]) << 24 | std::uint32_t(copy[at + 1]) << 16 |
                                     std::uint32_t(copy[at + 2]) << 8 | copy[at + 3];
        if (length > size - at - 12)
            break;
        const std::uint8_t* type = &copy[at + 4];
        const std::uint32_t value = ZARV::Png::chunkCrc(crc, type, type + 4, length);
        std::uint8_t* stored = &copy[at + 8 + length];
        for (int i = 0; i < 4; ++i)
            stored[i] = std::uint8_t(value >> (24 - 8 * i));
        at += 12 + std::size_t(length);
    }
    return copy;
}

} // namespace

// The bytes as they come test the checks themselves; the repaired copy what lies behind them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::readPicture(data, size, "input.png", true);
    const auto repaired = withChunkCrcs(data, size);
    if (size > 0 && std::memcmp(repaired.data(), data, size) != 0)
        Fuzz::readPicture(repaired.data(), repaired.size(), "input.png", true);
    return 0;
}
