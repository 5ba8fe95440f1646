/*
 * Reports a subcommand that cannot run yet on standard error and yields 1.
 */
#include "app/QuiltoSubcommand.h"

#include <iostream>

namespace Quilto {

std::int32_t QuiltoSubcommand::notAvailable(const std::string& name)
{
    std::cerr << "The " << name << " subcommand is not available yet. " << std::endl;
    return 1;
}

} // namespace Quilto
