#pragma once

#include "bead/BeadPattern.h"
#include "framework/cli/ArgumentProcessor.h"

namespace Quilto {

// A pegboard type and size, given as two words.
class PegboardArgument {
public:
    explicit PegboardArgument(bool required);

    ZARV::ArgumentProcessor::DirectValue<std::string> type{"type"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> size{"size", 0};
    ZARV::ArgumentProcessor::Parameter parameter;
};

} // namespace Quilto
