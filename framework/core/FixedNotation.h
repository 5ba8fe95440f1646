#pragma once

#include <charconv>
#include <string>

namespace ZARV {

// Doubles in fixed notation, as std::to_chars and std::from_chars with
// std::chars_format::fixed give them, on every standard library: the exact
// binary value rounded to the nearest (ties to even), so that outputs do
// not depend on the platform.

// Writes value with precision digits after the point ("-" for a negative
// value, also where it rounds to zero; a negative precision counts as 6).
std::to_chars_result toCharsFixed(char* first, char* last, double value, int precision);
// Reads [-]digits[.digits] (digits on at least one side) into value, the
// double nearest to the decimal; result_out_of_range, value untouched, where
// that is infinite or a nonzero decimal becomes zero.
std::from_chars_result fromCharsFixed(const char* first, const char* last, double& value);
// A float with the fewest digits after the point that read back as the
// same float, as std::to_chars writes it wherever it picks fixed notation
// (magnitudes from about 1e-4 to 1e7; beyond, this stays fixed).
std::string shortestFixed(float value);

} // namespace ZARV
