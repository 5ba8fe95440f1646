#pragma once

namespace ZARV::Deflate {

// A FormatException of the format "deflate".
[[noreturn]] void fail(const char* detail);

} // namespace ZARV::Deflate
