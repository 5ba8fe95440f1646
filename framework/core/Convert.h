#pragma once

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace ZARV::Text {

// Extracts a T from the whole text; anything left over is a failure.
template <class T>
T convert(const std::string& text)
{
    // The stream would wrap a negative number into a huge unsigned one.
    if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        const auto sign = text.find_first_not_of(" \t\n\v\f\r");
        if (sign != std::string::npos && text[sign] == '-')
            throw ConversionException(text, typeName<T>());
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    if (in.fail() || in.peek() != std::istringstream::traits_type::eof())
        throw ConversionException(text, typeName<T>());
    return value;
}

} // namespace ZARV::Text
