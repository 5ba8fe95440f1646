#pragma once

#include <string>

namespace ZARV {

// Why the file name could not be opened, for a person to act on: "it is a
// folder", "there is no folder X", "there is no such file", or the system's
// own words for error (an errno value), such as "permission denied".
std::string openFailure(const std::string& name, int error);

} // namespace ZARV
