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

    // progress, where given, hears before each board's page the part of them made.
    ZARV::Pdf::Document pdf(const std::function<void(double)>& progress = {});
    void writeCsv(ZARV::WriteStream& stream) const
    {
        list.writeCsv(stream, settings.brand, [this](std::uint8_t symbol) { return printed[symbol]; });
    }

    // Where pdf() put each board, in section and board order: the page (from
    // 0), the lower left corner of the drawing and points per peg.
    struct Placement {
        std::size_t page;
        double x, y, scale;
    };
    const std::vector<GuideSection>& sections() const { return layout; }
    // The symbol as the pages and the list print it.
    const std::string& printedSymbol(std::uint8_t symbol) const { return printed[symbol]; }
    const std::vector<Placement>& placements() const { return placed; }

private:
    void overview(GuidePage& page);
    // With a size line, the section's name and that line head the drawing.
    void sectionDrawing(GuidePage& page, const GuideSection& section, const std::string& sizeLine,
                        double maximumHeight);
    // index counts the boards of all sections.
    // A board at true size over several sheets where one page cannot hold
    // it, unless the settings fit it to one.
    void boardPage(GuidePage& page, const GuideSection& section, const GuideBoard& board, std::size_t index);
    // The board at the scale; placeIt records where, for placements().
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
    ShoppingList list;
    PrintSymbols printed;
    std::vector<Placement> placed;
};

} // namespace Quilto
