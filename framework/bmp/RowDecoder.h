#pragma once

#include "framework/bmp/Header.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ZARV::Bmp {

// Turns the stored rows of an uncompressed BMP into RGB or RGBA pixels:
// palette indices looked up, bit fields of any width scaled to 8 bits with
// rounding, blue-green-red reordered.
class RowDecoder {
public:
    // The header must outlive the decoder.
    explicit RowDecoder(const Header& header);

    // One stored row of header.rowBytes() bytes into width pixels of
    // header.channels() bytes each.
    void decode(const std::uint8_t* row, std::uint8_t* out) const;

private:
    // One colour of a bit-field pixel.
    struct Field {
        std::uint32_t mask = 0;
        std::uint32_t shift = 0;
        std::uint32_t largest = 0;
        // 8-bit values of every field value, for fields of up to 16 bits.
        std::vector<std::uint8_t> levels;

        std::uint8_t operator()(std::uint32_t pixel) const;
    };

    void decodeIndices(const std::uint8_t* row, std::uint8_t* out) const;
    void decodeFields(const std::uint8_t* row, std::uint8_t* out) const;

    const Header& header;
    const std::uint32_t channels;
    std::array<Field, 4> fields;
    // Whole 16-bit pixels to their channels, built once per picture.
    std::vector<std::uint8_t> pixels16;
    // 32-bit pixels whose masks are whole bytes in blue, green, red, alpha order.
    bool bytes32 = false;
};

} // namespace ZARV::Bmp
