#include "framework/webp/BooleanDecoder.h"

namespace ZARV::Webp {

BooleanDecoder::BooleanDecoder(const std::uint8_t* data, std::size_t size) : next(data), end(data + size) { refill(); }

void BooleanDecoder::refill()
{
    // Seven bytes at once while they last keep the value within 64 bits.
    if (end - next >= 7) {
        std::uint64_t bytes = 0;
        for (int i = 0; i < 7; ++i)
            bytes = (bytes << 8) | next[i];
        next += 7;
        value = (value << 56) | bytes;
        bits += 56;
        return;
    }
    while (bits < 0) {
        value = (value << 8) | (next < end ? *next++ : 0u);
        bits += 8;
    }
}

} // namespace ZARV::Webp
