#include "framework/gif/LzwDecoder.h"

#include "framework/core/Exception.h"
#include "framework/gif/Failure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Gif {

namespace {

constexpr std::uint32_t CODES = 4096;
constexpr unsigned LONGEST_CODE = 12;

// Copies front to back, so that a string may run on into the bytes it is
// writing: the string made of the previous one and its own first byte.
inline void copyString(std::uint8_t* out, std::uint32_t from, std::uint32_t to, std::uint32_t length)
{
    const std::uint8_t* source = out + from;
    std::uint8_t* target = out + to;
    if (to - from >= 8) {
        // Whole words past the string's end land in bytes written later or
        // in the slack; each word is read before the words it could reach.
        for (std::uint32_t i = 0; i < length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, source + i, 8);
            std::memcpy(target + i, &word, 8);
        }
        return;
    }
    for (std::uint32_t i = 0; i < length; ++i)
        target[i] = source[i];
}

} // namespace

LzwDecoder::LzwDecoder(unsigned minimumCodeSize) : minimum(minimumCodeSize), table(CODES)
{
    if (minimumCodeSize < 2 || minimumCodeSize > 8)
        fail("LZW minimum code size " + std::to_string(minimumCodeSize));
}

std::uint32_t LzwDecoder::decode(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::uint32_t count)
{
    const std::uint32_t clear = 1u << minimum;
    const std::uint32_t end = clear + 1;
    unsigned codeSize = minimum + 1;
    std::uint32_t next = end + 1;
    // The string written last, none after a clear code.
    bool hasPrevious = false;
    std::uint32_t previousOffset = 0, previousLength = 0;

    std::uint64_t bits = 0;
    unsigned held = 0;
    std::size_t at = 0;
    std::uint32_t written = 0;
    while (written < count) {
        if (held < codeSize) {
            if (size - at >= 8) {
                std::uint64_t word = 0;
                for (unsigned i = 0; i < 8; ++i)
                    word |= std::uint64_t(data[at + i]) << (8 * i);
                bits |= word << held;
                at += (63 - held) / 8;
                held |= 56;
            } else {
                while (held <= 56 && at < size) {
                    bits |= std::uint64_t(data[at++]) << held;
                    held += 8;
                }
                if (held < codeSize)
                    break;
            }
        }
        const std::uint32_t code = std::uint32_t(bits) & ((1u << codeSize) - 1);
        bits >>= codeSize;
        held -= codeSize;

        if (code == clear) {
            codeSize = minimum + 1;
            next = end + 1;
            hasPrevious = false;
            continue;
        }
        if (code == end)
            break;
        std::uint32_t length = 1;
        if (code < clear) {
            out[written] = std::uint8_t(code);
            if (hasPrevious && next < CODES)
                table[next++] = {previousOffset, previousLength + 1};
        } else {
            if (!hasPrevious)
                fail("LZW code " + std::to_string(code) + " before any string");
            // A full table makes no code equal to `next`, which is too long for 12 bits.
            if (code > next)
                fail("LZW code " + std::to_string(code) + " beyond the table of " + std::to_string(next) + " codes");
            // The new string goes in first: the code may be the one it makes.
            if (next < CODES)
                table[next++] = {previousOffset, previousLength + 1};
            const Entry entry = table[code];
            length = std::min(entry.length, count - written);
            copyString(out, entry.offset, written, length);
        }
        previousOffset = written;
        previousLength = length;
        hasPrevious = true;
        written += length;
        if (next == (1u << codeSize) && codeSize < LONGEST_CODE)
            ++codeSize;
    }
    return written;
}

} // namespace ZARV::Gif
