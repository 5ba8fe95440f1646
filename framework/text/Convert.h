#pragma once

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

#include <locale>
#include <sstream>
#include <string>

namespace ZARV::Text {

// Extracts a T from the whole text; anything left over is a failure.
template <class T>
T convert(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    if (in.fail() || in.peek() != std::istringstream::traits_type::eof())
        throw ConversionException(text, typeName<T>());
    return value;
}

} // namespace ZARV::Text
