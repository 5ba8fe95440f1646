#pragma once

#include <cstdint>
#include <string>

namespace ZARV {

// How an application or subcommand names and lays out its help.
struct ApplicationInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string command;
    std::uint32_t indent = 2;
    std::uint32_t column = 16;
    std::uint32_t width = 79;
};

} // namespace ZARV
