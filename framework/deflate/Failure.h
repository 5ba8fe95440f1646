#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::Deflate {

// Damaged data: the message names the fault.
inline constexpr CodecFailure fail{"deflate"};

} // namespace ZARV::Deflate
