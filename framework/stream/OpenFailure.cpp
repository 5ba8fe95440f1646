/*
 * Looks at the path itself first and turns to the errno value only when that explains nothing.
 */
#include "framework/stream/OpenFailure.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ZARV {

std::string openFailure(const std::string& name, int error)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::is_directory(name, ignored))
        return "it is a folder";
    const fs::path folder = fs::path(name).parent_path();
    // A bare name such as "a.png" has an empty parent, which exists() would report as missing.
    if (!folder.empty() && !fs::exists(folder, ignored))
        return "there is no folder " + folder.string();
    if (!folder.empty() && !fs::is_directory(folder, ignored))
        return folder.string() + " is no folder";
    if (error == ENOENT || error == 0)
        return "there is no such file";
    std::string reason = std::generic_category().message(error);
    // Without the cast, a negative char would be undefined behaviour in tolower.
    if (!reason.empty())
        reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

} // namespace ZARV
