#pragma once

#include "app/guide/GuideSettings.h"
#include "framework/pdf/Document.h"

#include <cstdint>
#include <string>

namespace Quilto {

// Pages filled from the top: each begins with a heading, and what does not
// fit on one page goes on a new one under the same heading, continued.
class GuidePage {
public:
    static constexpr double margin = 15 * 72 / 25.4;
    // The 10 cm bar under every page's heading.
    static constexpr double scaleBarHeight = 10;

    GuidePage(ZARV::Pdf::Document& document, const GuideSettings& settings) : document(document), settings(settings) {}
    GuidePage(const GuidePage&) = delete;
    ~GuidePage() { finish(); }

    // Ends the current page, if any, and starts one with the title (bold)
    // and the line below it; the mirror note follows when mirrored.
    void start(const std::string& title, const std::string& line);
    // Moves down by height, on a new continued page when that does not fit.
    // Returns the top of the room taken.
    double take(double height);
    double left() const { return margin; }
    // The heading's lines, the mirror note and the scale bar, before the room taken below them.
    double headerHeight() const;
    double width() const { return settings.paper.width - 2 * margin; }
    // What the title may take beside the palette's title at the right.
    double titleWidth() const { return settings.brand.empty() ? width() : width() - brandWidth() - 12; }
    // Room left down to the bottom margin.
    double room() const { return y - margin; }
    std::size_t pageNumber() const { return document.pageCount(); }
    void finish();

    ZARV::Pdf::Content content;

private:
    double brandWidth() const;
    void scaleBar();

    ZARV::Pdf::Document& document;
    const GuideSettings& settings;
    std::string title, line;
    double y = 0;
    bool open = false;
};

// Latin-1 text for the page's fonts: UTF-8 is decoded, and what the fonts
// cannot show becomes "?"; text that is no UTF-8 is taken as Latin-1.
std::string winAnsi(const std::string& text);

// A symbol as the pages show it: the byte itself where the fonts give it a
// glyph of its own, else in hexadecimal ("0x81"), so that no two look alike.
std::string symbolText(std::uint8_t symbol);

// Black or white, whichever has the higher contrast with the colour (WCAG 2).
ZARV::Pdf::Rgb letterColour(const ZARV::Pdf::Rgb& colour);

} // namespace Quilto
