/*
 * Throws the error that ends decoding of damaged JPEG data, and writes numbers as lowercase
 * hexadecimal without a prefix.
 */
#include "framework/jpeg/Failure.h"

#include "framework/core/Exception.h"

#include <cstdio>

namespace ZARV::Jpeg {

void formatError(const std::string& detail) { throw Migration::FormatException("jpeg", detail); }

std::string hexadecimal(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

} // namespace ZARV::Jpeg
