/*
 * Takes the digits of a value four bits at a time from the low end, pads with zeros and then
 * reverses, so the prefix is never padded.
 */
#include "framework/core/Hexadecimal.h"

#include <algorithm>

namespace ZARV {

std::string hexadecimal(std::uint64_t value, unsigned minimumDigits, const char* prefix, HexLetters letters)
{
    const char* const digits = letters == HexLetters::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string reversed;
    // Tests after the first digit, so zero gives "0".
    do {
        reversed.push_back(digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (reversed.size() < minimumDigits)
        reversed.append(minimumDigits - reversed.size(), '0');
    std::reverse(reversed.begin(), reversed.end());
    return prefix + reversed;
}

} // namespace ZARV
