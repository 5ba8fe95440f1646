/*
 * Builds a page's drawing as PDF operator text, appended to one string in the order of the calls.
 * Coordinates and sizes pass through number(), and numbers() puts the operator after its operands,
 * as PDF wants it. A stack of states mirrors the colours, line width, round ends and font the
 * reader has in force, so a setter can leave out an operator that would change nothing. The mirror
 * holds only while q and Q are written by save() and restore() alone.
 */
#include "framework/pdf/Content.h"

#include "framework/core/FixedNotation.h"

#include <cmath>

namespace ZARV::Pdf {

namespace {

// The distance of the Bézier control points from the ends of a quarter
// circle of radius 1.
constexpr double arc = 0.5522847498;

} // namespace

Content::Content() : states(1) {}

void Content::number(double value)
{
    // Thousandths of a unit are far below what a printer shows.
    if (std::fabs(value) < 0.0005)
        value = 0;
    char text[32];
    const auto end = ZARV::toCharsFixed(text, text + sizeof text, value, 3).ptr;
    const char* last = end;
    // Zeros go only as far back as the point: 12.500 becomes 12.5 and 100.000 becomes 100.
    while (last[-1] == '0')
        --last;
    if (last[-1] == '.')
        --last;
    out.append(text, std::size_t(last - text));
}

void Content::numbers(std::initializer_list<double> values, const char* op)
{
    for (const double value : values) {
        number(value);
        out += ' ';
    }
    out += op;
    out += '\n';
}

void Content::save()
{
    // A copy, because q leaves the current settings in force.
    states.push_back(states.back());
    out += "q\n";
}

void Content::restore()
{
    // The bottom state stays, as the setters and text() rely on states.back().
    if (states.size() > 1)
        states.pop_back();
    out += "Q\n";
}

void Content::transform(double a, double b, double c, double d, double e, double f)
{
    numbers({a, b, c, d, e, f}, "cm");
}

void Content::fillColour(const Rgb& colour)
{
    if (states.back().fill == colour)
        return;
    states.back().fill = colour;
    numbers({colour.red, colour.green, colour.blue}, "rg");
}

void Content::strokeColour(const Rgb& colour)
{
    if (states.back().stroke == colour)
        return;
    states.back().stroke = colour;
    numbers({colour.red, colour.green, colour.blue}, "RG");
}

void Content::lineWidth(double width)
{
    if (states.back().lineWidth == width)
        return;
    states.back().lineWidth = width;
    numbers({width}, "w");
}

void Content::roundLineEnds()
{
    // Only restore() leads back to square ends.
    if (states.back().round)
        return;
    states.back().round = true;
    out += "1 J 1 j\n";
}

void Content::dot(double x, double y)
{
    number(x);
    out += ' ';
    number(y);
    out += " m ";
    numbers({x, y}, "l");
}

void Content::moveTo(double x, double y) { numbers({x, y}, "m"); }

void Content::lineTo(double x, double y) { numbers({x, y}, "l"); }

void Content::rectangle(double x, double y, double width, double height) { numbers({x, y, width, height}, "re"); }

void Content::circle(double x, double y, double radius)
{
    const double k = arc * radius;
    moveTo(x + radius, y);
    // Counter-clockwise from the rightmost point, each curve starting where the last ended. With
    // radius 10 around (0, 0), k is about 5.523 and the first curve ends at (0, 10).
    numbers({x + radius, y + k, x + k, y + radius, x, y + radius}, "c");
    numbers({x - k, y + radius, x - radius, y + k, x - radius, y}, "c");
    numbers({x - radius, y - k, x - k, y - radius, x, y - radius}, "c");
    numbers({x + k, y - radius, x + radius, y - k, x + radius, y}, "c");
    out += "h\n";
}

void Content::fill() { out += "f\n"; }

void Content::stroke() { out += "S\n"; }

void Content::text(StandardFont font, double size, double x, double y, std::string_view bytes)
{
    out += "BT\n";
    State& state = states.back();
    // The font outlasts the text object, so it is written on a change only. The initial -1 matches
    // no StandardFont, which forces it for the first text.
    if (state.font != int(font) || state.fontSize != size) {
        state.font = int(font);
        state.fontSize = size;
        out += font == StandardFont::Helvetica ? "/F1 " : "/F2 ";
        numbers({size}, "Tf");
    }
    numbers({x, y}, "Td");
    out += '(';
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 on are negative and would pass for control codes
        // below.
        const auto code = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 32) {
            // Readers turn a raw line end in a string into a line feed.
            out += '\\';
            // Three octal digits in every case, so that a digit following in the text is not taken
            // into the escape: a carriage return, 13, becomes \015.
            out += char('0' + (code >> 6));
            out += char('0' + ((code >> 3) & 7));
            out += char('0' + (code & 7));
        } else
            out += c;
    }
    out += ") Tj\nET\n";
}

void Content::centredText(StandardFont font, double size, double x, double y, std::string_view bytes)
{
    text(font, size, x - textWidth(font, size, bytes) / 2, y, bytes);
}

} // namespace ZARV::Pdf
