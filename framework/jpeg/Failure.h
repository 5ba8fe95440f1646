#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::Jpeg {

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure formatError{"jpeg"};

} // namespace ZARV::Jpeg
