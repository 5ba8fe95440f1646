/*
 * Raises a codec's format error under that codec's one format name.
 */
#include "framework/core/CodecFailure.h"

#include "framework/core/Exception.h"

namespace ZARV {

void CodecFailure::operator()(const std::string& detail) const { throw Migration::FormatException(format, detail); }

} // namespace ZARV
