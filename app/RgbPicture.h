#pragma once

#include "app/QuiltoSubcommand.h"
#include "framework/core/Signal.h"

namespace Quilto {

// A loaded 8-bit picture as a packed (channels, width, height) signal whose
// channels 0, 1 and 2 are red, green and blue, stored rows kept in order.
// Grey becomes three equal channels (grey with alpha keeps its alpha as the
// fourth), so that colour keys, transparency and dithering always find three.
ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request);

} // namespace Quilto
