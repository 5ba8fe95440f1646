/*
 * Throws a format exception labelled "deflate" with the given detail.
 */
#include "framework/deflate/Failure.h"

#include "framework/core/Exception.h"

namespace ZARV::Deflate {

void fail(const char* detail) { throw Migration::FormatException("deflate", detail); }

} // namespace ZARV::Deflate
