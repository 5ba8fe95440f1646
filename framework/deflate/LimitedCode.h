#pragma once

#include "framework/deflate/PrefixCode.h"

#include <cstdint>

namespace ZARV::Deflate {

// Gives `code` lengths of an optimal prefix code for `frequencies` (one per
// symbol, 0 for unused symbols) with no length above `limit`, and the
// canonical codes. A single used symbol gets length 1.
void buildLimitedCode(PrefixCode& code, const std::uint32_t* frequencies, std::uint32_t limit);

} // namespace ZARV::Deflate
