#pragma once

#include "framework/core/Color.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <vector>

namespace Quilto {

// Bead colours by symbol byte; every byte value can be a symbol.
class Palette {
public:
    Palette() { clear(); }

    void clear();
    bool isFree(std::uint8_t symbol) const { return (free[symbol / 32] >> (symbol % 32)) & 1u; }
    void set(std::uint8_t symbol, const ZARV::Color& color);
    ZARV::Color colorOf(std::uint8_t symbol) const { return colors[symbol]; }
    // The colours of the defined symbols, in byte order of the symbols.
    std::vector<ZARV::Color> definedColors() const;
    // The defined symbol closest to color; ties go to the smaller byte, and a
    // palette without symbols yields 0.
    std::uint8_t nearest(const ZARV::Color& color, const ZARV::ColorDistance& distance) const;

private:
    std::uint32_t free[8];
    ZARV::Color colors[256];
};

// Replaces the palette's content with the entries of the stream; raises a
// ParseException or a ConversionException on a malformed entry.
bool readPalette(ZARV::ReadStream& stream, Palette& palette);
void writePalette(const Palette& palette, ZARV::WriteStream& stream);

} // namespace Quilto
