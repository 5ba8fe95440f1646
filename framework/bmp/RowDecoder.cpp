/*
 * Converts one stored row at a time, with the costly part done beforehand. The constructor builds
 * lookup tables from the header's masks for 16- and 32-bit pixels, and decode then picks a loop by
 * depth. The tables do not change afterwards, so one decoder serves all rows of its picture.
 */
#include "framework/bmp/RowDecoder.h"

#include <bit>
#include <cstring>

namespace ZARV::Bmp {

namespace {

// The nearest 8-bit level of value out of 0 to largest.
std::uint8_t scale(std::uint64_t value, std::uint64_t largest)
{
    // Adding half of largest rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The product
    // needs 64 bits, as a field may be up to 32 bits wide.
    return std::uint8_t((value * 255 + largest / 2) / largest);
}

} // namespace

std::uint8_t RowDecoder::Field::operator()(std::uint32_t pixel) const
{
    // A colour without a mask reads as 0; this also keeps scale from dividing by a largest of 0.
    if (mask == 0)
        return 0;
    const std::uint32_t value = (pixel & mask) >> shift;
    return levels.empty() ? scale(value, largest) : levels[value];
}

RowDecoder::RowDecoder(const Header& header) : header(header), channels(header.channels())
{
    if (header.depth != 16 && header.depth != 32)
        return;
    for (std::uint32_t c = 0; c < 4; ++c) {
        Field& field = fields[c];
        field.mask = header.masks[c];
        if (field.mask == 0)
            continue;
        field.shift = std::countr_zero(field.mask);
        field.largest = field.mask >> field.shift;
        // Wider fields are scaled pixel by pixel, since a table for 32 bits would need 2^32
        // entries.
        if (field.largest <= 0xFFFF) {
            field.levels.resize(field.largest + 1);
            for (std::uint32_t v = 0; v <= field.largest; ++v)
                field.levels[v] = scale(v, field.largest);
        }
    }
    if (header.depth == 16) {
        // At most 262144 bytes, with four channels; decode then needs one copy per pixel.
        pixels16.resize(65536 * channels);
        for (std::uint32_t pixel = 0; pixel < 65536; ++pixel)
            for (std::uint32_t c = 0; c < channels; ++c)
                pixels16[pixel * channels + c] = fields[c](pixel);
    } else {
        // With these masks the channels are whole bytes and can be copied unscaled. If the alpha
        // mask is 0, channels is 3 and the fourth byte is dropped.
        bytes32 = header.masks[0] == 0xFF0000 && header.masks[1] == 0xFF00 && header.masks[2] == 0xFF &&
                  (header.masks[3] == 0 || header.masks[3] == 0xFF000000);
    }
}

void RowDecoder::decode(const std::uint8_t* row, std::uint8_t* out) const
{
    const std::uint32_t width = header.width;
    switch (header.depth) {
    case 24:
        for (std::uint32_t x = 0; x < width; ++x, row += 3, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        break;
    case 32:
        if (!bytes32) {
            decodeFields(row, out);
            break;
        }
        for (std::uint32_t x = 0; x < width; ++x, row += 4, out += channels) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            if (channels == 4)
                out[3] = row[3];
        }
        break;
    case 16:
        for (std::uint32_t x = 0; x < width; ++x, row += 2, out += channels)
            std::memcpy(out, pixels16.data() + (std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8) * channels,
                        channels);
        break;
    default: decodeIndices(row, out);
    }
}

void RowDecoder::decodeFields(const std::uint8_t* row, std::uint8_t* out) const
{
    for (std::uint32_t x = 0; x < header.width; ++x, row += 4) {
        const std::uint32_t pixel = std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8 | std::uint32_t(row[2]) << 16 |
                                    std::uint32_t(row[3]) << 24;
        for (std::uint32_t c = 0; c < channels; ++c)
            *out++ = fields[c](pixel);
    }
}

// Indices fill their bytes from the most significant bit.
void RowDecoder::decodeIndices(const std::uint8_t* row, std::uint8_t* out) const
{
    const std::uint32_t depth = header.depth;
    const std::uint32_t perByte = 8 / depth;
    const std::uint32_t low = (1u << depth) - 1;
    for (std::uint32_t x = 0; x < header.width; ++x, out += 3) {
        // The leftmost pixel sits in the highest bits: at depth 4, x = 0 shifts by 4 and x = 1 by
        // 0; at depth 1, x = 0 shifts by 7.
        const std::uint32_t shift = 8 - depth * (x % perByte + 1);
        // color throws for an index beyond a shortened palette, so damaged rows do not read past
        // it.
        std::memcpy(out, header.color((row[x / perByte] >> shift) & low), 3);
    }
}

} // namespace ZARV::Bmp
