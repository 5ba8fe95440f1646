#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::Webp {

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure fail{"webp"};

} // namespace ZARV::Webp
