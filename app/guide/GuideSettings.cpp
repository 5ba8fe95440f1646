/*
 * Turns the text of guide options into values: a pitch with its unit into points, a colour name
 * into RGB and a paper name into its size. Each of these returns nullopt for text it does not
 * know, so the caller decides how to report it. Colour expressions are checked for their form
 * alone, because the mixing is left to xcolor in the LaTeX document. The functions keep no state
 * between calls.
 */
#include "app/guide/GuideSettings.h"

#include "framework/core/FixedNotation.h"

#include <cctype>

namespace Quilto {

namespace {

struct NamedColour {
    const char* name;
    ZARV::Pdf::Rgb colour;
};

// xcolor's definitions of its base colours.
const NamedColour baseColours[] = {
    {"white", {1, 1, 1}},
    {"black", {0, 0, 0}},
    {"gray", {0.5, 0.5, 0.5}},
    {"lightgray", {0.75, 0.75, 0.75}},
    {"darkgray", {0.25, 0.25, 0.25}},
    {"red", {1, 0, 0}},
    {"green", {0, 1, 0}},
    {"blue", {0, 0, 1}},
    {"cyan", {0, 1, 1}},
    {"magenta", {1, 0, 1}},
    {"yellow", {1, 1, 0}},
    {"brown", {0.75, 0.5, 0.25}},
    {"orange", {1, 0.5, 0}},
    {"pink", {1, 0.75, 0.75}},
    {"purple", {0.75, 0, 0.25}},
    {"violet", {0.5, 0, 0.5}},
    {"olive", {0.5, 0.5, 0}},
    {"teal", {0, 0.5, 0.5}},
    {"lime", {0.75, 1, 0}},
};

bool letters(const std::string& text)
{
    // An empty part is no name, which makes "!30" and "red!30!" fail in isColourExpression.
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Digits with at most one decimal point among or after them.
bool decimal(const std::string& text)
{
    bool digit = false, point = false;
    for (const char c : text) {
        if (c == '.' && !point)
            point = true;
        else if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else
            return false;
    }
    // A lone "." or an empty text has no digit and fails here; signs and exponents already fail in
    // the loop.
    return digit;
}

} // namespace

std::optional<double> pitchPoints(const std::string& text)
{
    struct Unit {
        const char* name;
        double points;
    };
    // Points per unit. The names must match exactly, so "MM" is refused.
    static const Unit units[] = {
        {"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"in", 72}, {"pt", 72 / 72.27}, {"bp", 1},
    };
    // The unit takes two characters and the number at least one, so substr below stays in range.
    // "5mm" splits into "5" and "mm" and gives 5 * 72 / 25.4, about 14.17 points.
    if (text.size() < 3)
        return std::nullopt;
    const std::string number = text.substr(0, text.size() - 2), unit = text.substr(text.size() - 2);
    if (!decimal(number))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = ZARV::fromCharsFixed(number.data(), number.data() + number.size(), value);
    // A reported error, characters left unread or a value of zero all give none.
    if (error != std::errc() || end != number.data() + number.size() || !(value > 0))
        return std::nullopt;
    for (const Unit& known : units)
        if (unit == known.name)
            return value * known.points;
    return std::nullopt;
}

bool isColourExpression(const std::string& text)
{
    // Names and percentages alternate, starting with a name: red, red!30, red!30!blue, ...
    std::size_t at = 0;
    for (bool name = true;; name = !name) {
        // After the last "!" find gives npos, which min turns into the end of the text.
        // "red!30!blue" yields "red", "30" and "blue", tested as name, percentage and name.
        const std::size_t end = std::min(text.find('!', at), text.size());
        const std::string part = text.substr(at, end - at);
        if (name ? !letters(part) : !decimal(part))
            return false;
        if (end == text.size())
            return true;
        at = end + 1;
    }
}

std::optional<ZARV::Pdf::Rgb> baseColour(const std::string& name)
{
    for (const NamedColour& known : baseColours)
        if (name == known.name)
            return known.colour;
    return std::nullopt;
}

std::string baseColourNames()
{
    std::string names;
    for (const NamedColour& known : baseColours)
        names += (names.empty() ? "" : ", ") + std::string(known.name);
    return names;
}

std::optional<Paper> paperNamed(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name == "a4")
        return Paper{595.276, 841.89};
    if (name == "letter")
        return Paper{612, 792};
    return std::nullopt;
}

} // namespace Quilto
