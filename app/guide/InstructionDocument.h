#pragma once

#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/stream/Stream.h"

#include <string>
#include <vector>

namespace Quilto {

// A LaTeX document with one drawing and bead table per pattern layer and the total bead usage.
struct InstructionDocument {
    // Not const: the cell walk goes through the patterns' cursors.
    void write(ZARV::WriteStream& stream);

    std::vector<BeadPattern> patterns;
    Palette palette;
    // Both go into the document as given.
    std::string pitch;
    bool mirror = false;
    std::string background;
};

} // namespace Quilto
