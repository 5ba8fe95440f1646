/*
 * Declares the subcommand that prints the names of the built-in archive's entries.
 */
#pragma once

#include "app/QuiltoSubcommand.h"

namespace Quilto {

class BuiltinSubcommand : public QuiltoSubcommand {
public:
    BuiltinSubcommand();
    std::int32_t run() override;
};

} // namespace Quilto
