#pragma once

#include "framework/cli/ArgumentProcessor.h"

namespace Quilto {

// An RGB colour given as three numbers.
class ColorArgument {
public:
    ColorArgument(float red, float green, float blue, bool required);

    ZARV::ArgumentProcessor::SimpleValue<float> red, green, blue;
    ZARV::ArgumentProcessor::Parameter parameter;
};

} // namespace Quilto
