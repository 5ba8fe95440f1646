/*
 * Groups three floats under one command-line parameter, taken in the order red, green, blue.
 */
#include "app/ColorArgument.h"

namespace Quilto {

ColorArgument::ColorArgument(float r, float g, float b, bool required)
    : red("R", r), green("G", g), blue("B", b), parameter(red, required, "RGB color normalized to 0.0-1.0")
{
    parameter.values.push_back(&green);
    parameter.values.push_back(&blue);
}

} // namespace Quilto
