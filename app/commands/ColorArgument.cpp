/*
 * Joins three floats into one command line parameter and turns them into a colour.
 */
#include "app/commands/ColorArgument.h"

#include <algorithm>

namespace Quilto {

ColorArgument::ColorArgument(float r, float g, float b, bool required)
    : red("R", r), green("G", g), blue("B", b), parameter(red, required, "RGB color normalized to 0.0-1.0")
{
    // The parameter was constructed with red alone; green and blue follow here to keep the order
    // R, G, B.
    parameter.values.push_back(&green);
    parameter.values.push_back(&blue);
}

ZARV::Color ColorArgument::toColor() const
{
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return ZARV::Color(clamp(red.value), clamp(green.value), clamp(blue.value));
}

} // namespace Quilto
