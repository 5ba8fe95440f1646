/*
 * Checks the conversion of whole texts to numbers through one table. A row pairs a converter for
 * one number type with an input and the value expected back as text, or an empty result where the
 * conversion has to throw. Rows that throw are also checked for the text, type name and message in
 * the exception.
 */
#include "framework/core/Convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace ZARV;

template <class T>
std::function<std::string(const std::string&)> as()
{
    // Hides the number type behind a string-to-string function, so rows of different types fit one
    // array. The value is printed again: "1e3" as a float compares as "1000".
    return [](const std::string& text) {
        std::ostringstream out;
        out << Text::convert<T>(text);
        return out.str();
    };
}

struct ConversionCase {
    std::function<std::string(const std::string&)> convert;
    std::string text;
    std::string result; // empty: the conversion fails
    // Read just for failing rows, where the exception has to name this type.
    std::string type;
};

TEST(Text, ConvertsWholeTextsOnly)
{
    // 4294967296 is 2^32, one above the largest 32-bit unsigned value, while 18446744073709551615
    // is the largest 64-bit one and still converts.
    const ConversionCase cases[] = {
        {as<unsigned>(), "42", "42", "unsigned int"},
        {as<unsigned>(), " 42", "42", "unsigned int"},
        {as<unsigned>(), "42 ", "", "unsigned int"},
        {as<unsigned>(), "4 2", "", "unsigned int"},
        {as<unsigned>(), "", "", "unsigned int"},
        {as<unsigned>(), "x", "", "unsigned int"},
        {as<unsigned>(), "12x", "", "unsigned int"},
        {as<unsigned>(), "4294967296", "", "unsigned int"},
        // A minus sign would otherwise wrap around to a huge value.
        {as<unsigned>(), "-5", "", "unsigned int"},
        {as<unsigned>(), " -1", "", "unsigned int"},
        {as<unsigned>(), "-0", "", "unsigned int"},
        {as<unsigned>(), "+7", "7", "unsigned int"},
        {as<float>(), "0.5", "0.5", "float"},
        {as<float>(), "1e3", "1000", "float"},
        {as<float>(), ".", "", "float"},
        {as<float>(), "1..2", "", "float"},
        {as<std::int64_t>(), "-9000000000", "-9000000000", "__int64"},
        {as<std::uint64_t>(), "18446744073709551615", "18446744073709551615", "unsigned __int64"},
        {as<std::uint64_t>(), "0x10", "", "unsigned __int64"},
        {as<std::uint64_t>(), "-1", "", "unsigned __int64"},
    };
    for (const auto& c : cases) {
        if (!c.result.empty()) {
            EXPECT_EQ(c.convert(c.text), c.result) << c.text;
            continue;
        }
        // A conversion that wrongly returns has to report itself, or the row would pass unnoticed.
        try {
            c.convert(c.text);
            ADD_FAILURE() << "converted " << c.text;
        } catch (const Text::ConversionException& e) {
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.type, c.type);
            EXPECT_EQ(e.message(), "Failed to convert \"" + c.text + "\" to " + c.type + ".");
        }
    }
}

} // namespace
