#pragma once

#include "framework/pdf/StandardFont.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZARV::Pdf {

struct Rgb {
    double red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The drawing operators of one page, in points from the lower left corner
// unless transform() changes the coordinates. Colours, line width and font
// are written only when they change.
class Content {
public:
    Content();

    void save();
    void restore();
    // Concatenates the matrix [a b c d e f] to the coordinates.
    void transform(double a, double b, double c, double d, double e, double f);

    void fillColour(const Rgb& colour);
    void strokeColour(const Rgb& colour);
    void lineWidth(double width);
    // Round ends (and joins) rather than square-cut ones.
    void roundLineEnds();

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void rectangle(double x, double y, double width, double height);
    // A closed path of four Bézier arcs.
    void circle(double x, double y, double radius);
    // A path of one point. Stroked with round line ends it paints a disc as
    // wide as the line, in a tenth of the bytes of a circle.
    void dot(double x, double y);
    void fill();
    void stroke();

    // One line of text with its baseline starting at (x, y) in the fill colour.
    void text(StandardFont font, double size, double x, double y, std::string_view bytes);
    // The same centred on x.
    void centredText(StandardFont font, double size, double x, double y, std::string_view bytes);

    const std::string& operators() const { return out; }

private:
    struct State {
        Rgb fill, stroke;
        double lineWidth = 1;
        bool round = false;
        int font = -1;
        double fontSize = 0;
    };

    void number(double value);
    void numbers(std::initializer_list<double> values, const char* op);

    std::string out;
    std::vector<State> states;
};

} // namespace ZARV::Pdf
