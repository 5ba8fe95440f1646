#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace ZARV::Webp {

// The binary arithmetic decoder of VP8 partitions. Past the end of its bytes
// it reads zeros and says it has run out, so that the caller can refuse data
// cut short as libwebp does.
class BooleanDecoder {
public:
    BooleanDecoder() = default;
    BooleanDecoder(const std::uint8_t* data, std::size_t size);

    // One bit whose chance of being 0 is probability / 256.
    std::uint32_t bit(std::uint32_t probability)
    {
        if (bits < 0)
            refill();
        const std::uint32_t split = (range * probability) >> 8;
        return take(split, std::uint32_t(value >> bits) > split);
    }
    // A bit at even odds.
    std::uint32_t flag() { return bit(128); }
    // n bits at even odds, most significant first.
    std::uint32_t literal(std::uint32_t n)
    {
        std::uint32_t v = 0;
        while (n--)
            v = (v << 1) | flag();
        return v;
    }
    // n bits of magnitude followed by a sign bit.
    std::int32_t signedLiteral(std::uint32_t n)
    {
        const std::int32_t magnitude = std::int32_t(literal(n));
        return flag() ? -magnitude : magnitude;
    }
    // A flag and, where it is set, a signed value; 0 without it.
    std::int32_t optionalSigned(std::uint32_t n) { return flag() ? signedLiteral(n) : 0; }
    // +v or -v by one bit at even odds. The bit is told by the sign of a
    // 32-bit difference, as libwebp tells it: valid data never comes near
    // the difference's range, but damaged data can push the window 2^31
    // above the split, and then the bit reads as 0 there too.
    std::int32_t applySign(std::int32_t v)
    {
        if (bits < 0)
            refill();
        const std::uint32_t split = range >> 1;
        const std::uint32_t window = std::uint32_t(value >> bits);
        return take(split, std::int32_t(split - window) < 0) ? -v : v;
    }
    // Whether a bit past the end of the bytes has been needed.
    bool exhausted() const { return ranOut; }

private:
    // Narrows the interval to the part of the bit read (1 above the split)
    // and renormalises so that range + 1 is at least 128 again; without
    // branches, as the bits of the token tree are hard to predict.
    std::uint32_t take(std::uint32_t split, bool one)
    {
        const std::uint32_t kept = one ? range - split - 1 : split;
        value -= one ? std::uint64_t(split + 1) << bits : 0;
        const int shift = std::countl_zero(kept + 1) - 24;
        range = ((kept + 1) << shift) - 1;
        bits -= shift;
        return one;
    }
    void refill()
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
            value <<= 8;
            if (next < end)
                value |= *next++;
            else
                ranOut = true;
            bits += 8;
        }
    }

    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    // Undecoded bits; the top ones above `bits` compare against the split.
    std::uint64_t value = 0;
    int bits = -8;
    // The interval's size less one, 127 to 254 between bits.
    std::uint32_t range = 254;
    bool ranOut = false;
};

} // namespace ZARV::Webp
