#pragma once

#include <cstdint>

namespace ZARV {

// Line end conventions shared by text writing and reading.
enum Newline : std::uint32_t { Lf = 0, Cr = 1, CrLf = 2 };

// The newline text of a convention; unknown conventions mean Lf.
inline const char* newlineText(std::uint32_t convention)
{
    switch (convention) {
    case Cr: return "\r";
    case CrLf: return "\r\n";
    default: return "\n";
    }
}

} // namespace ZARV
