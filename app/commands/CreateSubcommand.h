/*
 * Holds the argument values of the create command and the parameters that describe them. The
 * constructor registers the parameters, parsing fills the values, and run() reads them.
 */
#pragma once

#include "app/commands/PegboardArgument.h"
#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

class CreateSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "create";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Create empty pattern.";

    CreateSubcommand();
    std::int32_t run() override;

private:
    // Rectangles are allowed, so "square 58x29" is accepted; "quilto create" stands where failure
    // messages would name an option.
    PegboardArgument pegboard{true, "quilto create", true};
    // Each value is declared before its parameter, because members are initialised in declaration
    // order and the parameter is built from the value.
    ZARV::ArgumentProcessor::DirectValue<std::string> output{"pattern"};
    ZARV::ArgumentProcessor::Parameter outputParameter{output, false, "output pattern file"};
    ZARV::ArgumentProcessor::DirectValue<std::string> fill{"symbol", "."};
    ZARV::ArgumentProcessor::Parameter fillParameter{fill, false, "palette symbol to fill pattern with"};
    ZARV::ArgumentProcessor::DirectValue<std::string> fillPalette{"palette"};
    ZARV::ArgumentProcessor::Parameter fillPaletteParameter{fillPalette, false, "palette fill start of pattern with"};
    ZARV::ArgumentProcessor::DirectValue<std::string> reshape{"pattern"};
    ZARV::ArgumentProcessor::Parameter reshapeParameter{reshape, false, "input pattern to reshape"};
};

} // namespace Quilto
