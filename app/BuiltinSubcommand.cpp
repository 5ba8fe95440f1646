#include "app/BuiltinSubcommand.h"

namespace Quilto {

BuiltinSubcommand::BuiltinSubcommand() : QuiltoSubcommand("builtin", "List builtin resources.")
{
}

std::int32_t BuiltinSubcommand::run() { return notAvailable("builtin"); }

} // namespace Quilto
