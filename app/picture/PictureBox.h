#pragma once

namespace Quilto {

// A box of an upright picture: x and y of its top-left pixel from the
// picture's top-left, then its width and height.
struct PictureBox {
    unsigned x = 0, y = 0, width = 0, height = 0;
};

} // namespace Quilto
