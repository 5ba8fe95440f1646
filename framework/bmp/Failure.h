#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::Bmp {

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure fail{"BMP"};

} // namespace ZARV::Bmp
