#pragma once

#include "app/guide/GuideLayout.h"
#include "app/guide/GuideSettings.h"
#include "app/guide/PrintSymbols.h"
#include "app/guide/ShoppingList.h"
#include "bead/Palette.h"
#include "framework/pdf/Document.h"
#include "framework/stream/Stream.h"

#include <functional>
#include <vector>

namespace Quilto {

class GuidePage;

// The building guide: an overview of every section with its boards and the
// shopping list, then a page for each board with its beads, numbers and the
// colours it takes.
class GuideDocument {
public:
    // The patterns stay in use while the guide lives.
    GuideDocument(const Palette& palette, std::vector<NamedPattern>& patterns, const GuideSettings& settings);

    struct Placement;
    // Writes the guide's PDF to the stream as its pages are made. progress,
    // where given, hears before each board's page the part of them made;
    // placements, where given, gets where each board went.
    void pdf(ZARV::WriteStream& stream, const std::function<void(double)>& progress = {},
             std::vector<Placement>* placements = nullptr);
    void writeCsv(ZARV::WriteStream& stream) const;

    // Where pdf() puts each board, in section and board order: the page (from
    // 0), the lower left corner of the drawing and points per peg.
    struct Placement {
        std::size_t page;
        double x, y, scale;
    };
    const std::vector<GuideSection>& sections() const { return layout; }
    // The symbol as the pages and the list print it.
    const std::string& printedSymbol(std::uint8_t symbol) const { return printed[symbol]; }

private:
    // The pages into the document; measuring, only as far as the page breaks
    // depend on, for the number of pages.
    void pages(ZARV::Pdf::Document& document, const std::function<void(double)>& progress);
    void overview(GuidePage& page);
    // With a size line, the section's name and that line head the drawing.
    void sectionDrawing(GuidePage& page, const GuideSection& section, const std::string& sizeLine,
                        double maximumHeight);
    void overviewBeads(GuidePage& page, const GuideSection& section);
    // The board at index in its section, number counting the boards of all
    // sections: at true size over several sheets where one page cannot hold
    // it, unless the settings fit it to one.
    void boardPage(GuidePage& page, const GuideSection& section, std::size_t index, std::size_t number);
    // The board at the scale; placeIt records where, for the placements.
    Placement drawBoard(GuidePage& page, const GuideSection& section, const GuideBoard& board, double scale,
                        bool placeIt);
    // The colours of the board at index and their counts.
    void boardLegend(GuidePage& page, std::size_t index);
    void entries(GuidePage& page, const std::vector<ShoppingList::Entry>& list);

    const Palette& palette;
    const GuideSettings& settings;
    // The pattern names, separated by commas.
    std::string title;
    std::vector<GuideSection> layout;
    std::size_t boards = 0;
    bool measuring = false;
    ShoppingList list;
    PrintSymbols printed;
    std::vector<Placement>* placed = nullptr;
};

} // namespace Quilto
