#pragma once

#include "framework/stream/Stream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZARV::Bmp {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// What the file and info headers, the bit fields and the palette of a BMP
// say, checked against each other and against the file's size.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    std::uint32_t depth = 0;
    std::uint32_t compression = Rgb;
    // Red, green, blue and alpha of 16- and 32-bit pixels; alpha 0 when they
    // carry none.
    std::array<std::uint32_t, 4> masks{};
    // RGB triples of 1-, 4- and 8-bit pixels.
    std::vector<std::uint8_t> palette;
    // From the start of the file.
    std::uint64_t pixelOffset = 0;

    bool rle() const { return compression == Rle8 || compression == Rle4; }
    // RLE leaves pixels out, which become transparent.
    bool hasAlpha() const { return rle() || masks[3] != 0; }
    std::uint32_t channels() const { return hasAlpha() ? 4 : 3; }
    std::uint32_t paletteEntries() const { return std::uint32_t(palette.size() / 3); }
    // The RGB triple of a palette index; refused beyond the palette.
    const std::uint8_t* color(std::uint32_t index) const
    {
        if (index >= paletteEntries())
            refuseIndex(index);
        return palette.data() + 3 * index;
    }
    // Whole 32-bit units per stored row.
    std::uint64_t rowBytes() const { return (std::uint64_t(width) * depth + 31) / 32 * 4; }

private:
    [[noreturn]] void refuseIndex(std::uint32_t index) const;
};

// Reads the headers and the palette from the stream's position, which is the
// file's start, and leaves the stream at the pixel data. fileSize is the
// number of bytes from there to the end.
Header readHeader(ReadStream& stream, std::uint64_t fileSize);

// "BM" and an info header size that some BMP has.
bool looksLikeBmp(RandomReadStream& stream);

} // namespace ZARV::Bmp
