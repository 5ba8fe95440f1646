/*
 * Builds pages from the top down: y marks where the free room begins and sinks as start() draws
 * the header and take() hands out strips. Drawing gathers in content and reaches the document only
 * through finish(), which start() calls for the page before, so the last page needs a finish() of
 * its own. The free functions below fit text, symbols and letter colours to what the standard
 * fonts can show.
 */
#include "app/guide/GuidePage.h"

#include "app/guide/ShoppingList.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

using ZARV::Pdf::StandardFont;

void GuidePage::start(const std::string& heading, const std::string& below)
{
    finish();
    title = heading;
    // take() passes line itself as below, which is harmless: finish() leaves it alone and the
    // assignment keeps its value.
    line = below;
    open = true;
    y = settings.paper.height - margin;
    content.text(StandardFont::HelveticaBold, 13, margin, y - 12, title);
    if (!settings.brand.empty())
        content.text(StandardFont::Helvetica, 9, margin + width() - brandWidth(), y - 12, winAnsi(settings.brand));
    content.text(StandardFont::Helvetica, 9, margin, y - 26, line);
    y -= 32;
    if (settings.mirror) {
        content.text(StandardFont::HelveticaBold, 9, margin, y - 9, "Mirrored for ironing from the back");
        y -= 14;
    }
    scaleBar();
    y -= 6;
}

// Must match what start() takes off y: 32 for the heading, 6 after the scale bar, 14 for the
// mirror note and the bar itself.
double GuidePage::headerHeight() const { return 38 + (settings.mirror ? 14 : 0) + scaleBarHeight; }

void GuidePage::scaleBar()
{
    // 10 cm with a tick every centimetre, so a crafter can check the printer kept the size.
    const double centimetre = 72 / 2.54, top = y - 2, base = y - 7;
    content.save();
    content.strokeColour({0, 0, 0});
    content.lineWidth(0.6);
    content.moveTo(margin, base);
    content.lineTo(margin + 10 * centimetre, base);
    // Ticks 0, 5 and 10 rise 5 points, the others 2.5.
    for (int tick = 0; tick <= 10; ++tick) {
        content.moveTo(margin + tick * centimetre, base);
        content.lineTo(margin + tick * centimetre, tick % 5 == 0 ? top : base + 2.5);
    }
    content.stroke();
    content.restore();
    content.text(StandardFont::Helvetica, 7, margin + 10 * centimetre + 6, base - 0.5,
                 "10 cm: the print is at true size where this bar measures 10 cm");
    y -= scaleBarHeight;
}

double GuidePage::brandWidth() const
{
    return ZARV::Pdf::textWidth(StandardFont::Helvetica, 9, winAnsi(settings.brand));
}

// Returns the top of the reserved strip. Callers must draw from that value, not from an earlier y,
// as the page may have turned. It turns at most once, so height has to fit a fresh page.
double GuidePage::take(double height)
{
    if (height > room()) {
        const std::string heading = title.find(" (continued)") == std::string::npos ? title + " (continued)" : title;
        start(heading, line);
    }
    const double at = y;
    y -= height;
    return at;
}

void GuidePage::finish()
{
    // Lets start() call this before the first page and makes a second call do nothing.
    if (!open)
        return;
    document.addPage(settings.paper.width, settings.paper.height, content);
    content = ZARV::Pdf::Content();
    open = false;
}

// Decodes UTF-8: the bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, one byte. Characters without the same
// code in WinAnsi become a question mark. One malformed sequence, even a cut-off last one, returns
// the whole text unchanged, as it may be WinAnsi already.
std::string winAnsi(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = code << 6 | (next & 0x3F);
        }
        if (length == 0)
            return text;
        result += code < 0x80 || (code >= 0xA0 && code < 0x100) ? char(code) : '?';
        i += length;
    }
    return result;
}

std::string symbolText(std::uint8_t symbol)
{
    // Codes the encoding leaves unused show the bullet of 0x95, 0xA0 is a
    // blank and the soft hyphen draws the hyphen.
    const bool own = symbol < 0x80 ? symbol > 0x20 && symbol < 0x7F
                                   : symbol != 0x81 && symbol != 0x8D && symbol != 0x8F && symbol != 0x90 &&
                                         symbol != 0x9D && symbol != 0xA0 && symbol != 0xAD;
    return own ? std::string(1, char(symbol)) : hexSymbol(symbol);
}

// Picks black or white by the higher contrast ratio against the colour's relative luminance; a tie
// goes to black. The switch lies near luminance 0.18: mid grey 0.5 has about 0.21, giving 5.3 for
// black against 4.0 for white.
ZARV::Pdf::Rgb letterColour(const ZARV::Pdf::Rgb& colour)
{
    auto linear = [](double c) {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
    const bool black = (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05);
    return black ? ZARV::Pdf::Rgb{0, 0, 0} : ZARV::Pdf::Rgb{1, 1, 1};
}

} // namespace Quilto
