#pragma once

#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

// Swaps beads of a finished pattern for others of its palette.
class RecolorSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "recolor";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Swap beads of a pattern for others of the palette.";

    RecolorSubcommand();
    std::int32_t run() override;

private:
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pattern{"pattern"};
    ZARV::ArgumentProcessor::Parameter patternParameter{pattern, true, "input pattern file"};
    ZARV::ArgumentProcessor::DirectValue<std::string> output{"out"};
    ZARV::ArgumentProcessor::Parameter outputParameter{output, true, "output pattern file"};
    ZARV::ArgumentProcessor::DirectValue<std::string> replace{"A=B[,C=D...]"};
    ZARV::ArgumentProcessor::Parameter replaceParameter{replace, true, "beads to swap, symbols or codes: A becomes B"};
};

} // namespace Quilto
