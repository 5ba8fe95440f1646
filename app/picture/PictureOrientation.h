#pragma once

#include "framework/core/Signal.h"
#include "framework/image/Metadata.h"

namespace Quilto {

// How a stored picture is turned to be seen as an image viewer shows it, from
// the EXIF orientation a camera records: 2 mirrored, 3 turned 180°, 4
// flipped, 5 transposed, 6 turned 90° clockwise, 7 transverse, 8 turned 90°
// counter-clockwise.
class PictureOrientation {
public:
    // The value of the key "orientation"; anything but "2" to "8" keeps the
    // picture as stored.
    explicit PictureOrientation(const ZARV::Image::Metadata& metadata);

    // Replaces a (channels, width, height) picture, stored rows bottom-up, by
    // its upright form.
    void apply(ZARV::Signal<3, unsigned char>& picture) const;

    // 1 to 8, 1 for as stored.
    unsigned code() const { return value; }

private:
    bool swapsAxes() const { return value >= 5; }

    unsigned value;
};

} // namespace Quilto
