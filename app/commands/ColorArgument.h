#pragma once

#include "framework/cli/ArgumentProcessor.h"
#include "framework/core/Color.h"

namespace Quilto {

// An RGB colour given as three numbers.
class ColorArgument {
public:
    ColorArgument(float red, float green, float blue, bool required);

    // The three values, each clamped to 0.0 to 1.0.
    ZARV::Color toColor() const;

    ZARV::ArgumentProcessor::SimpleValue<float> red, green, blue;
    ZARV::ArgumentProcessor::Parameter parameter;
};

} // namespace Quilto
