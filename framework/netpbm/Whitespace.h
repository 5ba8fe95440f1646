#pragma once

namespace ZARV::NetPbm {

// What separates the format's tokens, in the numbers' headers and around a
// PAM header's words alike: blank, tab, line feed, carriage return and the
// zero byte.
constexpr bool isWhitespace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\0';
}

} // namespace ZARV::NetPbm
