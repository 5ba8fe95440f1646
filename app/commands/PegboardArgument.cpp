/*
 * Reads a board type and size from two command line words and builds the messages that show the
 * right form. Parsing only stores the text; pegboard() interprets it when the command runs.
 */
#include "app/commands/PegboardArgument.h"

#include "framework/core/Convert.h"

#include <algorithm>
#include <cctype>

namespace Quilto {

namespace {

std::string pegboardDescription(const std::vector<PatternType>& types)
{
    std::string text = types.size() == 1 ? "pegboard type is " : "pegboard types are ";
    for (std::size_t i = 0; i < types.size(); ++i)
        text += (i == 0 ? "" : " | ") + std::string(patternTypeNames[types[i]]);
    return text;
}

// Accepts digits only, so an empty text, a sign or a decimal point fails.
bool isNumber(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The message for a size given where the type belongs.
std::string missingType(const std::string& option)
{
    return option + " takes a type and a size: " + option + " square 29";
}

} // namespace

// The argument option is moved into the member of the same name, so the body must read
// this->option.
PegboardArgument::PegboardArgument(bool required, std::string option, bool rectangles, std::vector<PatternType> types)
    : parameter(type, required, pegboardDescription(types)), option(std::move(option)), rectangles(rectangles)
{
    parameter.values.push_back(&size);
    // "--pegboard 29" at the end of the arguments: the size taken for the type.
    if (this->option.rfind("--", 0) == 0)
        parameter.shortfall = [option = this->option](const std::vector<std::string>& given) {
            return given.size() == 1 && isNumber(given[0]) ? missingType(option) : std::string();
        };
}

Pegboard PegboardArgument::pegboard() const
{
    // Also catches swapped words, as in "29 square".
    if (isNumber(type.value))
        throw Failure(missingType(option));
    std::string name = type.value;
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a plain char can hold.
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t times = size.value.find_first_of("xX");
    // "58x29" splits at index 2 into 58 and 29. Both halves must be digits, so "58x" goes on to
    // the single-number conversion at the end.
    if (times != std::string::npos && isNumber(size.value.substr(0, times)) && isNumber(size.value.substr(times + 1))) {
        // "hex 58x29" ends here even where rectangles are allowed, and the message suggests "hex
        // 58".
        if (!rectangles || name != patternTypeNames[Square])
            throw Failure("Size " + size.value + ": a pegboard's size is one number, the pegs along its side, as in " +
                          option + " " + name + " " + size.value.substr(0, times));
        return {name, ZARV::Text::convert<unsigned>(size.value.substr(0, times)),
                ZARV::Text::convert<unsigned>(size.value.substr(times + 1))};
    }
    return {name, ZARV::Text::convert<unsigned>(size.value), std::nullopt};
}

} // namespace Quilto
