#pragma once

// The arithmetic coder that VP8's boolean decoder undoes, written from the
// format's description, for making streams in the tests.
#include <cstdint>
#include <vector>

namespace Vp8Test {

class BooleanEncoder {
public:
    void put(std::uint32_t bit, std::uint32_t probability)
    {
        const std::uint32_t split = 1 + (((range - 1) * probability) >> 8);
        if (bit) {
            low += split;
            range -= split;
        } else {
            range = split;
        }
        while (range < 128) {
            range <<= 1;
            if (low & 0x80000000u)
                carry();
            low <<= 1;
            if (--pending == 0) {
                bytes.push_back(std::uint8_t(low >> 24));
                low &= 0xFFFFFF;
                pending = 8;
            }
        }
    }
    // n bits at even odds, most significant first.
    void literal(std::uint32_t value, std::uint32_t n)
    {
        while (n--)
            put((value >> n) & 1, 128);
    }
    std::vector<std::uint8_t> finish()
    {
        for (int i = 0; i < 32; ++i)
            put(0, 128);
        return bytes;
    }

private:
    void carry()
    {
        for (std::size_t i = bytes.size(); i-- > 0;) {
            if (++bytes[i] != 0)
                break;
        }
    }
    std::vector<std::uint8_t> bytes;
    std::uint32_t range = 255, low = 0;
    int pending = 24;
};

} // namespace Vp8Test
