#pragma once

#include "app/engine/Engine.h"
#include "bead/BeadPattern.h"
#include "framework/cli/ArgumentProcessor.h"

#include <string>
#include <vector>

namespace Quilto {

// A pegboard type and size, given as two words.
class PegboardArgument {
public:
    // option is how the command line names it: "--pegboard", or the command
    // ("quilto create") where the words stand alone; with rectangles a square
    // board may be W x H pegs ("58x29"); types are those the command takes.
    PegboardArgument(bool required, std::string option, bool rectangles,
                     std::vector<PatternType> types = {Square, Hex, Circle});

    // The type in small letters and the size; a Failure that shows what to
    // type where the words are no type and size.
    Pegboard pegboard() const;

    ZARV::ArgumentProcessor::DirectValue<std::string> type{"type"};
    // Read as a number once the command runs, so that a wrong form can be named.
    ZARV::ArgumentProcessor::DirectValue<std::string> size{"size"};
    ZARV::ArgumentProcessor::Parameter parameter;

private:
    std::string option;
    bool rectangles;
};

} // namespace Quilto
