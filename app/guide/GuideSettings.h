#pragma once

#include "framework/pdf/Content.h"

#include <optional>
#include <string>

namespace Quilto {

// Sizes in points (1/72 inch), as PDF measures.
struct Paper {
    double width, height;
};

struct GuideSettings {
    // Between neighbouring pegs.
    double pitch = 5 * 72 / 25.4;
    bool mirror = false;
    // The largest square board, in pegs a side.
    unsigned board = 29;
    Paper paper{595.276, 841.89};
    ZARV::Pdf::Rgb background{1, 1, 1};
    // A board larger than the paper scaled to one page, not at true size over several.
    bool fit = false;
    // The overview's beads as they look ironed.
    bool fused = false;
    // The palette's own symbols on the pages rather than those chosen for print.
    bool paletteSymbols = false;
    // The palette's title, or its file's name, at the top of every page.
    std::string brand;
};

// A positive number with one of the units mm, cm, in, pt (TeX's, 1/72.27
// inch) or bp (1/72 inch), in points; none for any other text.
std::optional<double> pitchPoints(const std::string& text);
// A colour name of letters, or xcolor's mixing of such names with percentages
// ("red!30!blue"): what the LaTeX document may name.
bool isColourExpression(const std::string& text);
// The colours of xcolor's base names; none for other texts.
std::optional<ZARV::Pdf::Rgb> baseColour(const std::string& name);
// The base names, separated by ", ".
std::string baseColourNames();
// "a4" or "letter" in any letter case; none for other texts.
std::optional<Paper> paperNamed(const std::string& name);

} // namespace Quilto
