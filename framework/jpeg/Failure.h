#pragma once

#include <cstdint>
#include <string>

namespace ZARV::Jpeg {

// A FormatException of the format "jpeg".
[[noreturn]] void formatError(const std::string& detail);
// Lowercase, without leading zeros, as the error texts show codes.
std::string hexadecimal(std::uint32_t value);

} // namespace ZARV::Jpeg
