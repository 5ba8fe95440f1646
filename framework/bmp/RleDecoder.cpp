#include "framework/bmp/RleDecoder.h"

#include "framework/bmp/Failure.h"
#include "framework/core/Exception.h"

#include <cstring>
#include <string>

namespace ZARV::Bmp {

void RleDecoder::decode(const std::uint8_t* data, std::uint64_t size, std::uint8_t* out) const
{
    const bool nibbles = header.compression == Rle4;
    // 64 bits, so that no number of moves wraps back into the picture.
    std::uint64_t x = 0, y = 0, at = 0;
    const auto draw = [&](std::uint32_t index) {
        if (y >= header.height)
            fail("RLE data draws above the picture's top row, at row " + std::to_string(y));
        // Encoders fill the stored rows' padding too; nothing wraps to the next row.
        if (x >= header.width)
            return;
        std::uint8_t* pixel = out + (y * header.width + x) * 4;
        std::memcpy(pixel, header.color(index), 3);
        pixel[3] = 255;
        ++x;
    };
    for (;;) {
        if (size - at < 2)
            fail("RLE data ends before its end-of-bitmap code");
        const std::uint32_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            // A run of one index, or of two alternating ones in RLE4.
            for (std::uint32_t i = 0; i < count; ++i)
                draw(!nibbles ? value : i % 2 ? value & 15 : value >> 4);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (size - at < 2)
                fail("RLE data ends inside a delta");
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            // Literal indices, padded to whole 16-bit units.
            const std::uint64_t bytes = nibbles ? (value + 1) / 2 : value;
            const std::uint64_t padded = (bytes + 1) / 2 * 2;
            if (size - at < padded)
                fail("RLE data ends inside a literal run");
            for (std::uint32_t i = 0; i < value; ++i)
                draw(!nibbles ? data[at + i] : i % 2 ? data[at + i / 2] & 15 : data[at + i / 2] >> 4);
            at += padded;
        }
    }
}

} // namespace ZARV::Bmp
