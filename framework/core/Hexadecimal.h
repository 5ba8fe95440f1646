#pragma once

#include <cstdint>
#include <string>

namespace ZARV {

enum class HexLetters { upper, lower };

// How a format's messages show codes and masks: a prefix, then the value's
// hexadecimal digits padded with zeros to at least minimumDigits.
std::string hexadecimal(std::uint64_t value, unsigned minimumDigits, const char* prefix = "0x",
                        HexLetters letters = HexLetters::upper);

} // namespace ZARV
