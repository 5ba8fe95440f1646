#pragma once

#include "app/QuiltoSubcommand.h"
#include "framework/core/Signal.h"

namespace Quilto {

// A loaded picture as a packed 8-bit (channels, width, height) signal whose
// channels 0, 1 and 2 are red, green and blue, stored rows kept in order.
// Grey becomes three equal channels (grey with alpha keeps its alpha as the
// fourth), so that colour keys, transparency and dithering always find three.
// 16-bit samples are rounded to 8 bits; 1-bit samples (PBM) are black when set.
ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request);

} // namespace Quilto
