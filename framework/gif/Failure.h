#pragma once

#include "framework/core/CodecFailure.h"

namespace ZARV::Gif {

// Damaged or unsupported data: the message names the fault.
inline constexpr CodecFailure fail{"gif"};

} // namespace ZARV::Gif
