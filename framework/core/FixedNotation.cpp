#include "framework/core/FixedNotation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ZARV {

namespace {

// An unsigned integer of up to 5120 bits, enough for any double times a
// power of ten that matters to it, without allocating.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t value = 0)
    {
        limbs[0] = std::uint32_t(value);
        limbs[1] = std::uint32_t(value >> 32);
        size = limbs[1] ? 2 : limbs[0] ? 1 : 0;
    }

    bool zero() const { return size == 0; }
    std::size_t bits() const { return size ? 32 * size - std::size_t(std::countl_zero(limbs[size - 1])) : 0; }
    bool bit(std::size_t index) const { return index / 32 < size && (limbs[index / 32] >> index % 32 & 1); }
    bool anyBelow(std::size_t index) const
    {
        for (std::size_t limb = 0; limb < std::min(index / 32, size); ++limb)
            if (limbs[limb])
                return true;
        return index / 32 < size && (limbs[index / 32] & ((std::uint32_t(1) << index % 32) - 1));
    }
    void add(std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::size_t limb = 0; carry && limb < size; ++limb) {
            carry += limbs[limb];
            limbs[limb] = std::uint32_t(carry);
            carry >>= 32;
        }
        if (carry)
            limbs[size++] = std::uint32_t(carry);
    }
    void increment() { add(1); }

    void multiply(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::size_t limb = 0; limb < size; ++limb) {
            carry += std::uint64_t(limbs[limb]) * factor;
            limbs[limb] = std::uint32_t(carry);
            carry >>= 32;
        }
        if (carry)
            limbs[size++] = std::uint32_t(carry);
    }
    void multiplyByPowerOfTen(int exponent)
    {
        for (; exponent >= 9; exponent -= 9)
            multiply(1000000000);
        for (; exponent > 0; --exponent)
            multiply(10);
    }
    // Returns the remainder.
    std::uint32_t divide(std::uint32_t divisor)
    {
        std::uint64_t rest = 0;
        for (std::size_t limb = size; limb-- > 0;) {
            rest = rest << 32 | limbs[limb];
            limbs[limb] = std::uint32_t(rest / divisor);
            rest %= divisor;
        }
        trim();
        return std::uint32_t(rest);
    }
    void shiftLeft(std::size_t count)
    {
        if (zero())
            return;
        const std::size_t whole = count / 32, part = count % 32;
        limbs[size + whole] = 0;
        for (std::size_t limb = size; limb-- > 0;) {
            limbs[limb + whole + 1] |= part ? limbs[limb] >> (32 - part) : 0;
            limbs[limb + whole] = limbs[limb] << part;
        }
        std::fill_n(limbs.begin(), whole, 0);
        size += whole + 1;
        trim();
    }
    void shiftRight(std::size_t count)
    {
        const std::size_t whole = count / 32, part = count % 32;
        if (whole >= size) {
            size = 0;
            return;
        }
        for (std::size_t limb = 0; limb + whole < size; ++limb) {
            const std::uint32_t high = limb + whole + 1 < size ? limbs[limb + whole + 1] : 0;
            limbs[limb] = limbs[limb + whole] >> part | (part ? high << (32 - part) : 0);
        }
        size -= whole;
        trim();
    }
    // Subtracts other << shift where that is at most this; says whether it was.
    bool subtractShifted(const BigUnsigned& other, std::size_t shift)
    {
        BigUnsigned shifted = other;
        shifted.shiftLeft(shift);
        if (compare(shifted) < 0)
            return false;
        std::int64_t borrow = 0;
        for (std::size_t limb = 0; limb < size; ++limb) {
            borrow += std::int64_t(limbs[limb]) - (limb < shifted.size ? shifted.limbs[limb] : 0);
            limbs[limb] = std::uint32_t(borrow);
            borrow = borrow < 0 ? -1 : 0;
        }
        trim();
        return true;
    }

private:
    int compare(const BigUnsigned& other) const
    {
        if (size != other.size)
            return size < other.size ? -1 : 1;
        for (std::size_t limb = size; limb-- > 0;)
            if (limbs[limb] != other.limbs[limb])
                return limbs[limb] < other.limbs[limb] ? -1 : 1;
        return 0;
    }
    void trim()
    {
        while (size && !limbs[size - 1])
            --size;
    }

    std::array<std::uint32_t, 160> limbs{};
    std::size_t size;
};

// The decimal digits of value, most significant first, into digits (room
// for 1600); returns their count, at least one.
std::size_t decimalDigits(BigUnsigned value, char* digits)
{
    char reversed[1600];
    std::size_t count = 0;
    do {
        std::uint32_t chunk = value.divide(1000000000);
        for (int digit = 0; digit < 9 && (chunk || !value.zero() || digit == 0); ++digit, chunk /= 10)
            reversed[count++] = char('0' + chunk % 10);
    } while (!value.zero());
    std::reverse_copy(reversed, reversed + count, digits);
    return count;
}

constexpr int MOST_DIGITS = 800;      // more than the 767 a halfway case can need
constexpr int LOWEST_EXPONENT = -400; // below the smallest subnormal
constexpr int HIGHEST_EXPONENT = 310; // above the largest double

// The double nearest to number * 10^-scale, or ±inf / 0 where it lies
// beyond; number has fewer than MOST_DIGITS + 2 digits.
double nearestDouble(BigUnsigned number, int scale)
{
    BigUnsigned divisor(1);
    if (scale >= 0)
        divisor.multiplyByPowerOfTen(scale);
    else
        number.multiplyByPowerOfTen(-scale);
    // Scaled so that the quotient has 54 or 55 bits.
    const long shift = 54 - (long(number.bits()) - long(divisor.bits()));
    if (shift >= 0)
        number.shiftLeft(std::size_t(shift));
    else
        divisor.shiftLeft(std::size_t(-shift));
    std::uint64_t quotient = 0;
    for (int bit = 55; bit-- > 0;)
        if (number.subtractShifted(divisor, std::size_t(bit)))
            quotient |= std::uint64_t(1) << bit;
    bool sticky = !number.zero();
    // quotient * 2^-shift; the double keeps 53 bits, its lowest at 2^-1074 or above.
    const long lead = long(std::bit_width(quotient)) - 1 - shift;
    const long lowest = std::max(lead - 52, -1074L);
    const long drop = lowest + shift;
    if (drop > 56)
        return 0;
    const std::uint64_t half = std::uint64_t(1) << (drop - 1);
    std::uint64_t mantissa = quotient >> drop;
    const std::uint64_t rest = quotient & ((half << 1) - 1);
    sticky = sticky || (rest & (half - 1));
    if ((rest & half) && (sticky || (mantissa & 1)))
        ++mantissa;
    if (lowest + long(std::bit_width(mantissa)) - 1 > 1023)
        return HUGE_VAL;
    return std::ldexp(double(mantissa), int(lowest));
}

} // namespace

std::to_chars_result toCharsFixed(char* first, char* last, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits); // std::bit_cast is not everywhere yet
    const bool negative = bits >> 63;
    const int biased = int(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7FF) {
        const char* text = fraction ? (negative ? "-nan" : "nan") : negative ? "-inf" : "inf";
        const std::size_t length = std::strlen(text);
        if (last - first < std::ptrdiff_t(length))
            return {last, std::errc::value_too_large};
        return {std::copy_n(text, length, first), std::errc()};
    }
    const int exponent = biased ? biased - 1075 : -1074;
    BigUnsigned number(biased ? fraction | std::uint64_t(1) << 52 : fraction);
    int exact = 0; // digits after the point worked out; the rest are zeros
    if (exponent >= 0) {
        number.shiftLeft(std::size_t(exponent));
    } else {
        // value * 10^exact = number * 10^exact / 2^places, rounded to the nearest, ties to even.
        const std::size_t places = std::size_t(-exponent);
        exact = std::min(precision, -exponent);
        number.multiplyByPowerOfTen(exact);
        const bool above = number.bit(places - 1), beyond = number.anyBelow(places - 1);
        number.shiftRight(places);
        if (above && (beyond || number.bit(0)))
            number.increment();
    }
    char digits[1600];
    std::size_t count = decimalDigits(number, digits);
    if (count <= std::size_t(exact)) {
        // At least one digit before the point.
        const std::size_t leading = std::size_t(exact) + 1 - count;
        std::copy_backward(digits, digits + count, digits + count + leading);
        std::fill_n(digits, leading, '0');
        count += leading;
    }
    const std::size_t whole = count - std::size_t(exact);
    const std::size_t length = negative + count + (precision > 0) + std::size_t(precision - exact);
    if (std::size_t(last - first) < length)
        return {last, std::errc::value_too_large};
    char* out = first;
    if (negative)
        *out++ = '-';
    out = std::copy_n(digits, whole, out);
    if (precision > 0) {
        *out++ = '.';
        out = std::copy(digits + whole, digits + count, out);
        out = std::fill_n(out, precision - exact, '0');
    }
    return {out, std::errc()};
}

std::from_chars_result fromCharsFixed(const char* first, const char* last, double& value)
{
    const char* at = first;
    const bool negative = at != last && *at == '-';
    at += negative;
    // The significant digits, at most MOST_DIGITS and a last one standing
    // for any nonzero digits dropped; scale counts the digits after the point.
    BigUnsigned number;
    int kept = 0, scale = 0, whole = 0;
    bool dropped = false, any = false;
    for (bool inFraction = false; at != last; ++at) {
        if (*at == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (*at < '0' || *at > '9')
            break;
        any = true;
        const int digit = *at - '0';
        if (kept == 0 && digit == 0) {
            scale += inFraction; // a leading zero
            continue;
        }
        if (kept < MOST_DIGITS) {
            number.multiply(10);
            number.add(std::uint32_t(digit));
            ++kept;
            scale += inFraction;
        } else {
            dropped = dropped || digit;
            whole = std::min(whole + !inFraction, HIGHEST_EXPONENT + 1);
        }
        if (scale > MOST_DIGITS - LOWEST_EXPONENT)
            scale = MOST_DIGITS - LOWEST_EXPONENT + 1; // zero in any case, and no overflow
    }
    if (!any)
        return {first, std::errc::invalid_argument};
    if (dropped) {
        number.multiply(10);
        number.add(1);
        ++scale;
    }
    scale -= whole;
    if (number.zero()) {
        value = negative ? -0.0 : 0.0;
        return {at, std::errc()};
    }
    // The decimal exponent of the leading digit.
    const int leadExponent = kept + int(dropped) - 1 - scale;
    if (leadExponent < LOWEST_EXPONENT || leadExponent > HIGHEST_EXPONENT)
        return {at, std::errc::result_out_of_range};
    const double magnitude = nearestDouble(number, scale);
    if (magnitude == 0 || std::isinf(magnitude))
        return {at, std::errc::result_out_of_range};
    value = negative ? -magnitude : magnitude;
    return {at, std::errc()};
}

std::string shortestFixed(float value)
{
    // A float's exact value has at most 39 digits before the point and 149 after.
    char text[200];
    if (!std::isfinite(value))
        return std::string(text, toCharsFixed(text, text + sizeof text, value, 0).ptr);
    for (int precision = 0;; ++precision) {
        const char* end = toCharsFixed(text, text + sizeof text, value, precision).ptr;
        double back = 0;
        fromCharsFixed(text, end, back);
        if (float(back) == value || precision == 149)
            return std::string(text, std::size_t(end - text));
    }
}

} // namespace ZARV
