#include "framework/bmp/RleDecoder.h"

#include "framework/bmp/Failure.h"
#include "framework/core/Exception.h"

#include <cstring>
#include <string>

namespace ZARV::Bmp {

RleDecoder::RleDecoder(const Header& header, const std::uint8_t* data, std::uint64_t size)
    : header(header), data(data), size(size), starts(header.height)
{
    walk(Start{0, 0, true}, 0, nullptr, &starts);
}

void RleDecoder::drawRow(std::uint32_t y, std::uint8_t* row) const
{
    if (starts[y].reached)
        walk(starts[y], y, row, nullptr);
}

void RleDecoder::walk(Start from, std::uint64_t y, std::uint8_t* row, std::vector<Start>* notes) const
{
    const bool nibbles = header.compression == Rle4;
    // 64 bits, so that no number of moves wraps back into the picture.
    std::uint64_t x = from.x, at = from.at;
    if (notes && y < header.height)
        (*notes)[y] = from;
    // False where the drawing of one row ends.
    const auto move = [&](std::uint64_t toX, std::uint64_t toY) {
        x = toX;
        if (toY == y)
            return true;
        y = toY;
        if (notes && y < header.height)
            (*notes)[y] = Start{at, x, true};
        return notes != nullptr;
    };
    const auto draw = [&](std::uint32_t index) {
        if (y >= header.height)
            fail("RLE data draws above the picture's top row, at row " + std::to_string(y));
        // Encoders fill the stored rows' padding too; nothing wraps to the next row.
        if (x >= header.width)
            return;
        const std::uint8_t* color = header.color(index);
        if (row) {
            std::memcpy(row + x * 4, color, 3);
            row[x * 4 + 3] = 255;
        }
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
        } else if (value == 0) {
            if (!move(0, y + 1))
                return;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (size - at < 2)
                fail("RLE data ends inside a delta");
            at += 2;
            if (!move(x + data[at - 2], y + data[at - 1]))
                return;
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
