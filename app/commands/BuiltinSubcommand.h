#pragma once

#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

// Lists the built-in resources, or writes the named one to the standard output
// so that it can be copied and edited.
class BuiltinSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "builtin";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "List builtin resources.";

    BuiltinSubcommand();
    std::int32_t run() override;

private:
    // A line per brand range: its name, bead pitch, board and title.
    std::string ranges();

    ZARV::ArgumentProcessor::DirectValue<std::string> name{"name"};
    ZARV::ArgumentProcessor::Parameter nameParameter{name, false, "builtin resource to write to the standard output"};
};

} // namespace Quilto
