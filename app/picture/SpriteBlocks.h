#pragma once

#include "framework/core/Signal.h"

namespace Quilto {

// The side of the largest square blocks of one colour that tile the picture
// from its corner, as in a sprite scaled up k times; 1 where there are none
// of 2 pixels or more, or where the picture is one colour throughout.
// picture: (channels, width, height).
unsigned spriteBlockSize(const ZARV::Signal<3, unsigned char>& picture);

// One pixel of each k × k block: the sprite before it was scaled up.
ZARV::Signal<3, unsigned char> spriteOfBlocks(const ZARV::Signal<3, unsigned char>& picture, unsigned k);

} // namespace Quilto
