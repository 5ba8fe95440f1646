#pragma once

#include "framework/core/Exception.h"

#include <string>

namespace ZARV::Webp {

// Damaged or unsupported data: the message names the fault.
[[noreturn]] inline void fail(const std::string& detail) { throw Migration::FormatException("webp", detail); }

} // namespace ZARV::Webp
