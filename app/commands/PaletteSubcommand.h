#pragma once

#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class PaletteSubcommand : public QuiltoSubcommand {
public:
    PaletteSubcommand();
    std::int32_t run() override;

private:
    ZARV::ArgumentProcessor::DirectValue<std::string> picture{"picture"};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter pictureParameter{picture, true, "input picture file"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "output palette file"};
};

} // namespace Quilto
