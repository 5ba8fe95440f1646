/*
 * Holds the arguments of the pack command: a board, a palette and the patterns as required words,
 * and an optional output. The constructor registers them and run() reads them after parsing.
 */
#pragma once

#include "app/commands/PegboardArgument.h"
#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class PackSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "pack";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Pack square patterns into pattern with layers of panels.";

    PackSubcommand();
    std::int32_t run() override;

private:
    // Rectangles are off, so pegboard() refuses "square 58x29" and suggests "quilto pack square
    // 58". The one-entry list makes the help text speak of a single pegboard type.
    PegboardArgument pegboard{true, "quilto pack", false, {Square}};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "input palette for background crop"};
    ZARV::ArgumentProcessor::CollectValue patterns{"pattern ... patternN", 1, 1000};
    ZARV::ArgumentProcessor::Parameter patternsParameter{patterns, true, "pattern files"};
    ZARV::ArgumentProcessor::DirectValue<std::string> output{"pattern"};
    ZARV::ArgumentProcessor::Parameter outputParameter{output, false, "output pattern file"};
};

} // namespace Quilto
