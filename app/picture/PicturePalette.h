#pragma once

#include "bead/Palette.h"
#include "framework/core/Signal.h"

namespace Quilto {

// The distinct colours of an upright (channels, width, height) picture, row
// by row from its top-left pixel, given the symbols 0-9, a-z and A-Z in
// turn; colours beyond those share the last symbol.
Palette picturePalette(const ZARV::Signal<3, unsigned char>& image);

} // namespace Quilto
