#pragma once

#include "framework/stream/Stream.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ZARV {
class SourceWindow;
}

namespace ZARV::Jpeg {

// Entropy-coded bits, most significant first. Without a window, bytes are
// fetched one at a time so that nothing past the last byte a scan needs is
// consumed. With one, a 64-bit buffer is filled ahead from the window's
// bytes up to the next marker, and release() hands back what was fetched
// ahead, leaving the stream where byte-at-a-time reading would have. Near a
// marker or the end the byte-at-a-time path takes over, so that its errors
// are raised as they always were.
class BitReader {
public:
    explicit BitReader(ReadStream* source = nullptr) : source(source) {}

    void setSource(ReadStream* stream) { source = stream; }
    // The window must be the stream that `source` reads from.
    void setWindow(SourceWindow* bytes) { window = bytes; }

    std::uint32_t bit()
    {
        if (count == 0)
            fill();
        if (count == 0)
            return slowBit();
        const std::uint32_t value = std::uint32_t(buffer >> 63);
        buffer <<= 1;
        --count;
        return value;
    }
    // n bits, first one most significant.
    std::uint32_t receive(std::uint32_t n)
    {
        if (n == 0)
            return 0;
        if (n > count)
            fill();
        if (n > count || n > 32)
            return slowReceive(n);
        const std::uint32_t value = std::uint32_t(buffer >> (64 - n));
        buffer <<= n;
        count -= n;
        return value;
    }
    // Drops the bits left in the current byte.
    void discard();
    // Puts the bytes fetched ahead back into the stream.
    void release();

    // The next 16 bits, first one highest, when that many are buffered.
    bool peek16(std::uint32_t& bits)
    {
        if (count < 16)
            fill();
        if (count < 16)
            return false;
        bits = std::uint32_t(buffer >> 48);
        return true;
    }
    // Drops n ≤ 16 bits answered by peek16.
    void skip(std::uint32_t n)
    {
        buffer <<= n;
        count -= n;
    }

    // The buffered bits, for a loop that keeps them in registers and hands
    // them back with put() before any other call.
    struct Buffered {
        std::uint64_t bits; // from the top, the rest zero
        std::uint32_t count;
    };
    Buffered take() const { return {buffer, count}; }
    void put(Buffered state)
    {
        buffer = state.bits;
        count = state.count;
    }
    // At least 16 bits buffered, where the window allows.
    Buffered refill(Buffered state)
    {
        if (ahead && takeWhole(state))
            return state;
        put(state);
        fill();
        return take();
    }

private:
    // Eight bytes, the first one highest.
    static std::uint64_t wordAt(const std::uint8_t* bytes)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }
    // Whether a byte of the word is 0xFF, which starts a stuffed byte or a marker.
    static bool hasPrefix(std::uint64_t word)
    {
        const std::uint64_t inverted = ~word;
        return ((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) != 0;
    }
    // Whole bytes from the span fetched last, while the next eight hold no
    // 0xFF; false where the byte-at-a-time walk must take them.
    bool takeWhole(Buffered& state)
    {
        if (state.count > 56 || next < spanFirst || next - spanFirst + 8 > spanCount)
            return false;
        const std::uint64_t word = wordAt(spanBytes + (next - spanFirst));
        if (hasPrefix(word))
            return false;
        const std::uint32_t taken = (64 - state.count) / 8, width = 8 * taken;
        state.bits |= (width == 64 ? word : word >> (64 - width)) << (64 - state.count - width);
        state.count += width;
        next += taken;
        return true;
    }
    // Tops the buffer up to more than 56 bits where the window allows.
    void fill()
    {
        if (ahead && count <= 56)
            fillFromWindow();
    }
    void fillFromWindow();
    void acquire();
    std::uint32_t byteBit();
    // The byte-at-a-time forms, where the buffer cannot serve.
    std::uint32_t slowBit();
    std::uint32_t slowReceive(std::uint32_t n);

    ReadStream* source;
    std::uint8_t current = 0;
    std::uint32_t remaining = 0;

    SourceWindow* window = nullptr;
    bool ahead = false;       // the buffer, not current and remaining, holds the state
    std::uint64_t next = 0;   // window position of the next byte to fetch
    std::uint64_t buffer = 0; // bits from the top, the rest zero
    std::uint32_t count = 0;
    // The window's bytes from spanFirst on as its last span gave them; the
    // window moves its buffer only in a span, which comes to this reader
    // alone while it reads ahead.
    const std::uint8_t* spanBytes = nullptr;
    std::uint64_t spanFirst = 0, spanCount = 0;
};

// EXTEND of the JPEG standard: maps an s-bit magnitude category value to its
// signed value.
inline std::int32_t extend(std::uint32_t v, std::uint32_t s)
{
    if (s > 0 && s <= 32 && v < (std::uint64_t(1) << (s - 1)))
        v = std::uint32_t(std::uint64_t(v) - (std::uint64_t(1) << s) + 1);
    return std::int32_t(v);
}

} // namespace ZARV::Jpeg
