/*
 * Describes a command with two required words, a picture to read and a palette to write. It has no
 * -o option, so its result goes to the named file.
 */
#pragma once

#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class PaletteSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "palette";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Generate palette from a picture.";

    PaletteSubcommand();
    std::int32_t run() override;

private:
    ZARV::ArgumentProcessor::DirectValue<std::string> picture{"picture"};
    // Names the file to write, whereas the palette of pack and instruction is an input.
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter pictureParameter{picture, true, "input picture file"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "output palette file"};
};

} // namespace Quilto
