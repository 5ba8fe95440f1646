#include "framework/gif/LzwDecoder.h"

#include "framework/gif/Failure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Gif {

namespace {

constexpr unsigned LONGEST_CODE = 12;

} // namespace

LzwDecoder::LzwDecoder(unsigned minimumCodeSize) : minimum(minimumCodeSize)
{
    if (minimumCodeSize < 2 || minimumCodeSize > 8)
        fail("LZW minimum code size " + std::to_string(minimumCodeSize));
    codeSize = minimum + 1;
    next = (1u << minimum) + 2;
    for (std::uint32_t code = 0; code < (1u << minimum); ++code) {
        suffix[code] = first[code] = std::uint8_t(code);
        length[code] = 1;
    }
}

// Bits up to the next whole code, asking for data as the piece runs out.
bool LzwDecoder::refill(const Source& more)
{
    while (held < codeSize) {
        if (at == piece.size()) {
            piece = more();
            at = 0;
            if (piece.empty())
                return false;
        }
        if (piece.size() - at >= 8) {
            std::uint64_t word = 0;
            for (unsigned i = 0; i < 8; ++i)
                word |= std::uint64_t(piece[at + i]) << (8 * i);
            bits |= word << held;
            at += (63 - held) / 8;
            held |= 56;
            continue;
        }
        while (held <= 56 && at < piece.size()) {
            bits |= std::uint64_t(piece[at++]) << held;
            held += 8;
        }
    }
    return true;
}

std::uint32_t LzwDecoder::emit(std::uint32_t code, std::uint8_t* out, std::uint32_t written, std::uint32_t count)
{
    const std::uint32_t size = length[code];
    const std::uint32_t room = count - written;
    if (size == 1) {
        out[written] = suffix[code];
        return 1;
    }
    if (size <= room && position[code] >= base) {
        // Front to back: the string made of the previous one and its own
        // first byte runs on into the bytes it writes.
        const std::uint8_t* source = out + (position[code] - base);
        std::uint8_t* target = out + written;
        if (target - source >= std::ptrdiff_t(size))
            std::memcpy(target, source, size);
        else
            for (std::uint32_t i = 0; i < size; ++i)
                target[i] = source[i];
        return size;
    }
    out += written;
    // Strings are walked from their last byte; one that does not fit goes
    // to the pending bytes whole.
    std::uint8_t* const target = size <= room ? out : pending.data() + CODES - size;
    for (std::uint32_t i = size; i-- > 0; code = prefix[code])
        target[i] = suffix[code];
    if (size <= room)
        return size;
    std::memcpy(out, target, room);
    kept = CODES - size + room;
    return room;
}

std::uint32_t LzwDecoder::decode(std::uint8_t* out, std::uint32_t count, const Source& more)
{
    const std::uint32_t clear = 1u << minimum;
    const std::uint32_t end = clear + 1;
    base = total;
    const std::uint32_t fromPending = std::min(CODES - kept, count);
    // An image without columns has rows without memory.
    if (fromPending > 0)
        std::memcpy(out, pending.data() + kept, fromPending);
    kept += fromPending;
    std::uint32_t written = fromPending;
    while (written < count && !ended && (held >= codeSize || refill(more))) {
        const std::uint32_t code = std::uint32_t(bits) & ((1u << codeSize) - 1);
        bits >>= codeSize;
        held -= codeSize;
        if (code == clear) {
            codeSize = minimum + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end) {
            ended = true;
            break;
        }
        if (previous < 0) {
            if (code >= clear)
                fail("LZW code " + std::to_string(code) + " before any string");
        } else {
            // A full table makes no code equal to `next`, which is too long for 12 bits.
            if (code > next)
                fail("LZW code " + std::to_string(code) + " beyond the table of " + std::to_string(next) + " codes");
            // The new string goes in first: the code may be the one it makes.
            if (next < CODES) {
                prefix[next] = std::uint16_t(previous);
                suffix[next] = code < next ? first[code] : first[previous];
                first[next] = first[previous];
                length[next] = std::uint16_t(length[previous] + 1);
                // The previous string, and after it the first byte of this one.
                position[next] = previousAt;
                ++next;
            }
        }
        previousAt = base + written;
        written += emit(code, out, written, count);
        previous = std::int32_t(code);
        if (next == (1u << codeSize) && codeSize < LONGEST_CODE)
            ++codeSize;
    }
    total += written;
    return written;
}

} // namespace ZARV::Gif
