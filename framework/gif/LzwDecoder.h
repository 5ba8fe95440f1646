#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace ZARV::Gif {

// The LZW of GIF image data: codes of the minimum code size plus one bit up
// to 12 bits, packed from the least significant bit. A clear code may come
// anywhere; a full table of 4096 codes goes on unchanged until one does.
// Strings are kept as a code of one byte less and the byte, so that the
// table costs the same however long its strings, and decoding may stop
// after any index and go on later; a string still in the output of the
// same call is copied from there instead.
class LzwDecoder {
public:
    // The next piece of the data; an empty one when the data has ended.
    using Source = std::function<std::span<const std::uint8_t>()>;

    // The first byte of the image data; 2 to 8, otherwise a FormatException.
    explicit LzwDecoder(unsigned minimumCodeSize);

    // Decodes into `out` until `count` indices, the end code or the end of
    // the data, whichever comes first, and returns the count written; the
    // next call goes on from there. The pieces `more` hands over must stay
    // in place until it is asked again. A code the table does not hold yet
    // raises a FormatException.
    std::uint32_t decode(std::uint8_t* out, std::uint32_t count, const Source& more);

private:
    static constexpr std::uint32_t CODES = 4096;

    bool refill(const Source& more);
    // Writes the string of `code` at out[written], or as much as fits in
    // `count`, keeping the rest.
    std::uint32_t emit(std::uint32_t code, std::uint8_t* out, std::uint32_t written, std::uint32_t count);

    unsigned minimum;
    unsigned codeSize;
    std::uint32_t next;
    // The code read last; none after a clear code.
    std::int32_t previous = -1;
    bool ended = false;
    std::array<std::uint16_t, CODES> prefix{};
    std::array<std::uint8_t, CODES> suffix{};
    std::array<std::uint8_t, CODES> first{};
    std::array<std::uint16_t, CODES> length{};
    // Where in the output, counted over all calls, a string was written;
    // one of the call before started before `base`.
    std::array<std::uint64_t, CODES> position{};
    std::uint64_t base = 0;
    std::uint64_t previousAt = 0;
    // Indices written by all calls.
    std::uint64_t total = 0;

    std::uint64_t bits = 0;
    unsigned held = 0;
    std::span<const std::uint8_t> piece;
    std::size_t at = 0;
    // The end of a string that did not fit: pending[kept, CODES).
    std::array<std::uint8_t, CODES> pending{};
    std::uint32_t kept = CODES;
};

} // namespace ZARV::Gif
