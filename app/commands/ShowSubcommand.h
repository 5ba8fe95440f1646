/*
 * Declares the arguments of the show subcommand, with palette, pattern and image required and the
 * rest optional. run() passes the optional values on without asking whether they were typed, so
 * the defaults set here take effect directly.
 */
#pragma once

#include "app/commands/ColorArgument.h"
#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class ShowSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "show";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Produce an image of a pattern.";

    ShowSubcommand();
    std::int32_t run() override;

private:
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pattern{"pattern"};
    // Names the file of layer 0, and the names of further layers are derived from it.
    ZARV::ArgumentProcessor::DirectValue<std::string> image{"image"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::Parameter patternParameter{pattern, true, "pattern file"};
    ZARV::ArgumentProcessor::Parameter imageParameter{image, true, "output image file"};
    ZARV::ArgumentProcessor::SimpleValue<float> pixels{"pixels", 4.0f};
    ZARV::ArgumentProcessor::Parameter pixelsParameter{pixels, false, "bead size"};
    // Mid grey unless --background says otherwise.
    ColorArgument background{0.5f, 0.5f, 0.5f, false};
    ZARV::ArgumentProcessor::Parameter fused{false, "beads as they look ironed: touching, their holes closed"};
};

} // namespace Quilto
