/*
 * Sets up the arguments of show, with palette, pattern and image as positional words in that
 * order; running it only prints the notice from notAvailable and returns 1.
 */
#include "app/ShowSubcommand.h"

namespace Quilto {

ShowSubcommand::ShowSubcommand() : QuiltoSubcommand("show", "Produce an image of a pattern.")
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addPositional(imageParameter);
    processor().addNamed("-s", pixelsParameter);
    processor().addNamed("--background", background.parameter);
}

std::int32_t ShowSubcommand::run() { return notAvailable("show"); }

} // namespace Quilto
