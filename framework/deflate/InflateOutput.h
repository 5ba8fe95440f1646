#pragma once

#include "framework/deflate/Failure.h"
#include "framework/deflate/Format.h"
#include "framework/stream/Buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ZARV::Deflate {

// Takes the output of an inflater that keeps only a window of it.
class InflateSink {
public:
    virtual ~InflateSink() = default;
    virtual void take(const std::uint8_t* bytes, std::uint32_t count) = 0;
};

// Copies a match of `length` bytes from `distance` bytes back, repeating
// the bytes as a byte-by-byte copy would, in whole words that may write up
// to SLACK bytes past the match.
inline void copyMatch(std::uint8_t* target, std::uint32_t distance, std::uint32_t length)
{
    const std::uint8_t* source = target - distance;
    std::uint32_t done = 0;
    if (distance == 1) {
        const std::uint64_t word = source[0] * 0x0101010101010101ull;
        for (; done < length; done += 8) {
            std::memcpy(target + done, &word, 8);
        }
        return;
    }
    if (distance < 8) {
        // A repeat of a shorter period is also one of the first multiple of
        // it that fills a word; the bytes before that lie behind first.
        constexpr std::uint8_t WHOLE_PERIOD[8] = {0, 0, 8, 9, 8, 10, 12, 14};
        const std::uint32_t period = WHOLE_PERIOD[distance];
        for (; done < period - distance && done < length; ++done) {
            target[done] = source[done];
        }
        source = target - period;
    }
    // Each word read lies wholly before the word written.
    for (; done < length; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, source + done, 8);
        std::memcpy(target + done, &word, 8);
    }
}

// Bytes written so far and the room reserved for more; the buffer's size is
// set to what was written once decoding stops. The decoding loop works on a
// copy in locals, for the reason given with LocalBits.
class InflateOutput {
public:
    // Whole-word match copies may write this far past the match.
    static constexpr std::uint32_t SLACK = 8;
    // What a window slides by at least: more than a stored block's bytes.
    static constexpr std::uint32_t SLIDE = 1 << 17;
    static constexpr std::uint32_t LARGEST_BUFFER = 0xFFFFFFFF;

    explicit InflateOutput(IncrementalBuffer& buffer)
        : buffer(&buffer), start(buffer.size()), size(start), room(start), base(buffer.data())
    {
    }

    // A window of the last WINDOW bytes at least, handed to `sink` as it
    // slides on.
    InflateOutput(IncrementalBuffer& window, InflateSink& sink) : InflateOutput(window)
    {
        window.setSize(WINDOW + SLIDE + SLACK);
        start = size = 0;
        room = window.size();
        base = window.data();
        this->sink = &sink;
    }

    std::uint64_t produced() const { return size - start + dropped; }

    // Room for `count` more bytes. A buffer that must grow for them gets the
    // slack for word-wise copies too; one reserved for the whole output does
    // not, as that would double its capacity at the last bytes.
    std::uint8_t* reserve(std::uint32_t count)
    {
        if (std::uint64_t(size) + count > LARGEST_BUFFER) {
            fail("Inflated data exceeds the largest buffer. ");
        }
        if (std::uint64_t(size) + count > room && sink != nullptr) {
            slide();
        }
        if (std::uint64_t(size) + count > room) {
            room = grow(*buffer,
                        std::uint32_t(std::min<std::uint64_t>(LARGEST_BUFFER, std::uint64_t(size) + count + SLACK)));
            base = buffer->data();
        }
        return base + size;
    }

    void literal(std::uint32_t byte)
    {
        *reserve(1) = std::uint8_t(byte);
        ++size;
    }
    void advance(std::uint32_t count) { size += count; }

    void copy(std::uint32_t distance, std::uint32_t length)
    {
        if (distance > size - start) {
            fail("Back reference refer beyond beginning of buffer. ");
        }
        std::uint8_t* target = reserve(length);
        const std::uint8_t* source = target - distance;
        if (std::uint64_t(size) + length + SLACK <= room) {
            copyMatch(target, distance, length);
        } else if (distance == 1) {
            std::memset(target, source[0], length);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) {
                target[i] = source[i];
            }
        }
        size += length;
    }

    void close()
    {
        if (sink != nullptr) {
            sink->take(base + delivered, size - delivered);
            delivered = size;
        } else {
            buffer->resize(size);
        }
    }

    // Where the decoding loop may write: the next byte, the first byte of
    // this output, and the last place at which a longest match and its
    // slack still fit within the room and the limit (null when none does).
    struct Span {
        std::uint8_t* next;
        const std::uint8_t* first;
        const std::uint8_t* last;
    };
    Span span(std::uint32_t limit) const
    {
        // Bytes slid out count towards the limit; the output never passed it.
        const std::uint64_t end =
            std::min<std::uint64_t>(room - std::min(room, SLACK), std::uint64_t(start) + limit - dropped);
        const bool fits = end >= std::uint64_t(size) + MAX_MATCH;
        return Span{base + size, base + start, fits ? base + (end - MAX_MATCH) : nullptr};
    }
    void moveTo(const std::uint8_t* next) { size = std::uint32_t(next - base); }

private:
    // Hands on the bytes not yet given and keeps the last WINDOW, which
    // hold every byte a distance reaches: the bytes slid out need no
    // counting for the distance checks.
    void slide()
    {
        sink->take(base + delivered, size - delivered);
        const std::uint32_t kept = std::min(size, WINDOW);
        std::memmove(base, base + size - kept, kept);
        dropped += size - kept;
        size = delivered = kept;
    }

    // Sizes the buffer to at least `least` bytes, all its capacity, and
    // returns that size.
    [[gnu::noinline]] static std::uint32_t grow(IncrementalBuffer& buffer, std::uint32_t least)
    {
        buffer.resize(std::max(buffer.capacity(), least));
        return buffer.size();
    }

    IncrementalBuffer* buffer;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t room;
    std::uint8_t* base;
    InflateSink* sink = nullptr;
    std::uint32_t delivered = 0;
    std::uint64_t dropped = 0;
};

} // namespace ZARV::Deflate
