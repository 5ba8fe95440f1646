#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::NetPbm {

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure fail{"NetPBM"};

} // namespace ZARV::NetPbm
