#pragma once

#include <string>

namespace ZARV {

// A codec's fail(): data that breaks the format, raised as a FormatException
// whose message starts with the format's one name. Each codec holds one as
// a constant, so that no message of the format can name it differently.
class CodecFailure {
public:
    explicit constexpr CodecFailure(const char* format) : format(format) {}

    [[noreturn]] void operator()(const std::string& detail) const;

    const char* const format;
};

} // namespace ZARV
