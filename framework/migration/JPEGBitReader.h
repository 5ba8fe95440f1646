#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>

namespace ZARV::Migration::JPEG {

// Entropy-coded bits, most significant first, fetched one byte at a time so
// that nothing past the last byte a scan needs is consumed.
class JPEGBitReader {
public:
    explicit JPEGBitReader(ReadStream* source = nullptr) : source(source) {}

    void setSource(ReadStream* stream) { source = stream; }
    std::uint32_t bit();
    // n bits, first one most significant.
    std::uint32_t receive(std::uint32_t n);
    // Drops the bits left in the current byte.
    void discard() { remaining = 0; }

private:
    ReadStream* source;
    std::uint8_t current = 0;
    std::uint32_t remaining = 0;
};

// EXTEND of the JPEG standard: maps an s-bit magnitude category value to its
// signed value.
std::int32_t extend(std::uint32_t v, std::uint32_t s);

} // namespace ZARV::Migration::JPEG
