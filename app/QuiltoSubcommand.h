#pragma once

#include "framework/cli/SubcommandApplication.h"

#include <cstdint>
#include <string>

namespace Quilto {

// Base of the program's subcommands: every usage line reads "quilto <name>".
class QuiltoSubcommand : public ZARV::SubcommandApplication::Subcommand {
public:
    QuiltoSubcommand(const std::string& name, const std::string& description)
        : Subcommand("quilto", name, description, "")
    {
    }

protected:
    // For a subcommand whose implementation has not landed yet.
    static std::int32_t notAvailable(const std::string& name);
};

} // namespace Quilto
