/*
 * Builds the printable guide as a PDF: an overview page with drawings and a shopping list, then
 * the pages of each board with its colours. The constructor lays out the sections, counts the
 * beads board by board and picks the printed symbols; pdf() then walks the same boards in the same
 * order and draws them. Drawing goes through a GuidePage, whose take() hands out vertical space
 * from the top down, so every step reserves its height before it draws. Sizes are in points, with
 * y pointing up, except where a transform switches to pegs.
 */
#include "app/guide/GuideDocument.h"

#include "app/guide/BoardSheets.h"
#include "app/guide/GuidePage.h"
#include "framework/core/FixedNotation.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

namespace {

using ZARV::Pdf::Content;
using ZARV::Pdf::Rgb;
using ZARV::Pdf::StandardFont;

// A PDF point is 1/72 inch and an inch is 25.4 mm, so a pitch of 5 mm is about 14.17 points.
const double pointsPerMillimetre = 72 / 25.4;
// Room for the numbers around a board.
const double gutter = 16;
const double entryHeight = 20;
const double entryWidth = 170;
// The smallest text the board pages print, in points.
const double legibleSize = 5;
// Between the lines of a wrapped name.
const double lineHeight = 10.5;
const Rgb black{0, 0, 0}, white{1, 1, 1}, outline{0.3, 0.3, 0.3}, emptyPeg{0.6, 0.6, 0.6};
// Byte 0xD7 is the multiplication sign in WinAnsi, the encoding of the page texts; the other
// escapes here are the middle dot (B7), the ellipsis (85) and the dash (97).
const char* const times = " \xD7 ";
// Helvetica's capitals and digits stand this many of the font size tall;
// text centred on a point has its baseline half of that below it.
const double capHeight = 0.72;
const double centreToBaseline = capHeight / 2;
// A board's beads, their symbols and its empty pegs, in pegs.
const double beadRadius = 0.42;
// This is only the starting size: at 8 points per peg it gives 4, which drawPegs raises to the
// legible 5; at 4 points per peg drawPegs stops at 3.2, which is 0.8 of a peg.
const double symbolSize = 0.5;
const double emptyPegSize = 0.16;
// The numbers along a board's edges, in pegs, within the sizes that stay legible.
const double edgeNumberSize = 0.5;
const char* const dot = " \xB7 ";

Rgb rgbOf(const Palette& palette, std::uint8_t symbol)
{
    const ZARV::Color colour = palette.colorOf(symbol);
    // Colour channels outside 0 to 1 are brought back into the range PDF colours use.
    auto channel = [](float c) { return std::clamp(double(c), 0.0, 1.0); };
    return {channel(colour.red()), channel(colour.green()), channel(colour.blue())};
}

std::string decimal(double value, int digits)
{
    char text[32];
    const auto end = ZARV::toCharsFixed(text, text + sizeof text, value, digits).ptr;
    return std::string(text, end);
}

std::string millimetres(double points)
{
    std::string text = decimal(points / pointsPerMillimetre, 2);
    // With two digits asked for there is a decimal point to stop at, so zeros of the whole part
    // survive: "10.00" becomes "10." and then "10", and "2.60" becomes "2.6".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text + " mm";
}

std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Cuts the text to the width, ending it with an ellipsis.
std::string fitted(StandardFont font, double size, std::string text, double width)
{
    if (ZARV::Pdf::textWidth(font, size, text) <= width)
        return text;
    // The ellipsis is measured along with the text, so the result fits with it. Where even the
    // ellipsis is too wide, the text runs empty and the ellipsis alone is returned. Dropping one
    // byte at a time is right for a single-byte encoding.
    while (!text.empty() && ZARV::Pdf::textWidth(font, size, text + "\x85") > width)
        text.pop_back();
    return text + "\x85";
}

// The text in lines no wider than width, broken between words, and inside a
// word only where the word alone is wider.
std::vector<std::string> wrapped(StandardFont font, double size, const std::string& text, double width)
{
    // There is at least one line from the start, so lines.back() is valid throughout; an empty
    // text returns one empty line.
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at < text.size()) {
        // After the last word find gives npos, which min turns into the text's length; at then
        // passes the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        const std::string joined = lines.back().empty() ? word : lines.back() + " " + word;
        if (ZARV::Pdf::textWidth(font, size, joined) <= width) {
            lines.back() = joined;
            continue;
        }
        // The word did not fit behind the current line, so it starts a new one, unless the current
        // line is still empty.
        if (!lines.back().empty())
            lines.emplace_back();
        for (const char c : word) {
            // A line takes its first character without a check, so a width narrower than one glyph
            // still moves on, one character per line.
            if (!lines.back().empty() && ZARV::Pdf::textWidth(font, size, lines.back() + c) > width)
                lines.emplace_back();
            lines.back() += c;
        }
    }
    return lines;
}

// A bead as the guide draws it at a size: a disc with its symbol inside.
struct BeadMark {
    // The centre, in the unit of the drawing: points for board pegs and legend swatches, pegs for
    // the section drawing.
    double x, y;
    std::uint8_t symbol;
};

// Discs grouped by colour on a darker rim, then the symbols grouped by
// letter colour, so that colours change as seldom as possible. The discs are
// round-ended dots: a page of beads stays small and quick to compress.
void drawBeads(Content& content, const Palette& palette, const PrintSymbols& printed,
               const std::vector<BeadMark>& beads, double radius, double fontSize)
{
    std::vector<BeadMark> sorted = beads;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BeadMark& a, const BeadMark& b) { return a.symbol < b.symbol; });
    // The rim grows with the bead up to half a point: 0.4 at a radius of 5, but 0.5 at a radius of
    // 7, where 8 percent would be 0.56.
    const double rim = std::min(0.5, radius * 0.08);
    content.save();
    content.roundLineEnds();
    content.strokeColour(outline);
    // A dot drawn with round ends is a disc as wide as the line, so the line width is the bead's
    // diameter.
    content.lineWidth(2 * radius);
    // All rims go down in one stroke, and the coloured discs, smaller by the rim, are then laid
    // over them.
    for (const BeadMark& bead : sorted)
        content.dot(bead.x, bead.y);
    content.stroke();
    content.lineWidth(2 * (radius - rim));
    // The inner loop moves i past the whole run of one symbol, so each colour is set and stroked
    // once. This relies on the sort above.
    for (std::size_t i = 0; i < sorted.size();) {
        const std::uint8_t symbol = sorted[i].symbol;
        content.strokeColour(rgbOf(palette, symbol));
        for (; i < sorted.size() && sorted[i].symbol == symbol; ++i)
            content.dot(sorted[i].x, sorted[i].y);
        content.stroke();
    }
    content.restore();
    // Two passes over all beads, one per letter colour. A symbol is drawn in the pass whose colour
    // equals its letterColour exactly, so that function has to return one of these two values.
    for (const Rgb& letters : {black, white}) {
        content.fillColour(letters);
        for (const BeadMark& bead : sorted)
            if (letterColour(rgbOf(palette, bead.symbol)) == letters) {
                const std::string& text = printed[bead.symbol];
                // Labels of two glyphs and spelt-out bytes in smaller letters, to stay inside their bead.
                const double size = fontSize * (text.size() > 2 ? 0.5 : text.size() == 2 ? 0.7 : 1.0);
                // The baseline goes down by the reduced size, not by fontSize, so that small
                // labels are centred too: at size 5 it lies 1.8 below the bead's centre.
                content.centredText(StandardFont::Helvetica, size, bead.x, bead.y - centreToBaseline * size, text);
            }
    }
}

// Beads as they look ironed, in pegs: rounded squares touching their
// neighbours (rounds on other boards), each hole closed to a darker dimple.
void drawFused(Content& content, const Palette& palette, const std::vector<BeadMark>& beads, bool square)
{
    // In pegs, so the caller must have scaled the content to one unit per peg. The beads should
    // come sorted by symbol, as each run of equal symbols is one colour group.
    constexpr double corner = 0.18, dimple = 0.09;
    content.save();
    content.roundLineEnds();
    for (std::size_t i = 0; i < beads.size();) {
        const std::size_t first = i;
        const Rgb colour = rgbOf(palette, beads[i].symbol);
        content.fillColour(colour);
        content.strokeColour(colour);
        // A square inset by the corner's radius, stroked that wide with round joins.
        content.lineWidth(square ? 2 * corner : 1.16);
        // For squares the inner rectangle has a side of 0.64, and the 0.36 wide stroke adds 0.18
        // all round, which makes a full peg. The 1.16 wide dots have a radius of 0.58 and so
        // overlap neighbours one peg away.
        for (; i < beads.size() && beads[i].symbol == beads[first].symbol; ++i) {
            if (square)
                content.rectangle(beads[i].x - 0.5 + corner, beads[i].y - 0.5 + corner, 1 - 2 * corner, 1 - 2 * corner);
            else
                content.dot(beads[i].x, beads[i].y);
        }
        if (square) {
            content.stroke();
            // Stroking uses up the path, so the rectangles are added again for the fill that
            // closes their middles.
            for (std::size_t j = first; j < i; ++j)
                content.rectangle(beads[j].x - 0.5 + corner, beads[j].y - 0.5 + corner, 1 - 2 * corner, 1 - 2 * corner);
            content.fill();
        } else {
            content.stroke();
        }
        // The dimples come after the whole colour group, so that none is covered by a neighbour of
        // the same colour.
        content.strokeColour({colour.red * 0.78, colour.green * 0.78, colour.blue * 0.78});
        content.lineWidth(2 * dimple);
        for (std::size_t j = first; j < i; ++j)
            content.dot(beads[j].x, beads[j].y);
        content.stroke();
    }
    content.restore();
}

// Numbers along one edge: the first and the last, then every tenth and
// fifth, each left out where it would touch one already placed.
std::vector<const EdgeNumber*> chosenNumbers(const std::vector<EdgeNumber>& numbers, double scale, double extent)
{
    // Candidates in order of importance: one placed earlier keeps its spot against all later ones.
    // The pointers refer into numbers, so the result must not outlive it.
    std::vector<const EdgeNumber*> order;
    if (numbers.empty())
        return order;
    order.push_back(&numbers.front());
    order.push_back(&numbers.back());
    for (const unsigned step : {10u, 5u})
        for (const EdgeNumber& number : numbers)
            if (number.number % step == 0)
                order.push_back(&number);
    std::vector<const EdgeNumber*> chosen;
    for (const EdgeNumber* candidate : order) {
        // Multiples of ten come up again among the fives, and a lone number is both first and
        // last; the pointer comparison drops such repeats. For columns 1 to 29 at 2 points per peg
        // and an extent of 9.5, the numbers 1, 29, 10, 20 and 15 stay, while 5 and 25 are only 8
        // points from 1 and 29 and go.
        const bool clashes = std::any_of(chosen.begin(), chosen.end(), [&](const EdgeNumber* placed) {
            return placed == candidate || std::fabs(placed->at - candidate->at) * scale < extent;
        });
        if (!clashes)
            chosen.push_back(candidate);
    }
    return chosen;
}

// Where a board is drawn on its page: the lower left corner and the size in
// points, and the points per peg.
struct BoardPlace {
    double x, y, width, height, scale;
};

// Light lines between pegs, heavier every fifth and tenth, the board's edge heaviest.
void drawGrid(Content& content, const GuideBoard& board, const BoardPlace& place)
{
    struct Weight {
        double width;
        Rgb colour;
    };
    const Weight weights[] = {{0.25, {0.75, 0.75, 0.75}}, {0.6, {0.45, 0.45, 0.45}}, {1.1, {0.15, 0.15, 0.15}}};
    // The first and last line are recognised by address, so line must be a reference into lines; a
    // copy would never match. They get the heaviest weight whatever their number, which on a cut
    // sheet includes the cut edges.
    const auto weight = [](const EdgeNumber& line, const std::vector<EdgeNumber>& lines) {
        if (&line == &lines.front() || &line == &lines.back() || line.number % 10 == 0)
            return 2;
        return line.number % 5 == 0 ? 1 : 0;
    };
    const double x = place.x, y = place.y, scale = place.scale;
    // Light lines first, so that the heavier ones lie on top where they cross. Each level is one
    // path with a single stroke.
    for (int level = 0; level < 3; ++level) {
        content.strokeColour(weights[level].colour);
        content.lineWidth(weights[level].width);
        for (const EdgeNumber& line : board.verticalLines)
            if (weight(line, board.verticalLines) == level) {
                content.moveTo(x + line.at * scale, y);
                content.lineTo(x + line.at * scale, y + place.height);
            }
        for (const EdgeNumber& line : board.horizontalLines)
            if (weight(line, board.horizontalLines) == level) {
                content.moveTo(x, y + line.at * scale);
                content.lineTo(x + place.width, y + line.at * scale);
            }
        content.stroke();
    }
}

// Empty pegs as small grey dots, beads as discs with their symbols.
void drawPegs(Content& content, const Palette& palette, const PrintSymbols& printed, const GuideBoard& board,
              const BoardPlace& place)
{
    std::vector<BeadMark> beads;
    content.save();
    content.roundLineEnds();
    content.strokeColour(emptyPeg);
    content.lineWidth(emptyPegSize * place.scale);
    bool empty = false;
    // Empty pegs join the current path at once, while beads are only collected, because drawBeads
    // sorts them and sets its own line widths and colours.
    for (const GuidePeg& peg : board.pegs) {
        const double px = place.x + peg.x * place.scale, py = place.y + peg.y * place.scale;
        if (palette.isFree(peg.symbol)) {
            content.dot(px, py);
            empty = true;
        } else
            beads.push_back({px, py, peg.symbol});
    }
    // Stroke only if a dot was added; a full board leaves no path.
    if (empty)
        content.stroke();
    content.restore();
    // Symbols no smaller than print stays legible at, as far as the discs hold them.
    drawBeads(content, palette, printed, beads, beadRadius * place.scale,
              std::max(symbolSize * place.scale, std::min(legibleSize, 0.8 * place.scale)));
}

// Column numbers above and below the board, row numbers on both sides.
void drawEdgeNumbers(Content& content, const GuideBoard& board, const BoardPlace& place)
{
    const double x = place.x, y = place.y, scale = place.scale;
    // Half a peg, held between 5 and 7 points: 8 points per peg would give 4 and is raised to 5,
    // 14.17 would give 7.09 and is cut to 7.
    const double numberSize = std::clamp(edgeNumberSize * scale, legibleSize, 7.0);
    content.fillColour(black);
    // Column numbers stand side by side and need room for their width: three Helvetica digits take
    // about 1.67 font sizes, within the 1.9 asked for. Row numbers are stacked, so 1.1 sizes do
    // for them.
    for (const EdgeNumber* column : chosenNumbers(board.columns, scale, numberSize * 1.9)) {
        const std::string text = std::to_string(column->number);
        content.centredText(StandardFont::Helvetica, numberSize, x + column->at * scale, y + place.height + 4, text);
        // Below the board the baseline drops by the height of the digits as well, so that their
        // tops, not their feet, are 4 points from the edge.
        content.centredText(StandardFont::Helvetica, numberSize, x + column->at * scale, y - 4 - capHeight * numberSize,
                            text);
    }
    for (const EdgeNumber* row : chosenNumbers(board.rows, scale, numberSize * 1.1)) {
        const std::string text = std::to_string(row->number);
        const double baseline = y + row->at * scale - centreToBaseline * numberSize;
        // Left of the board the text is moved back by its own width, so that numbers of one and
        // two digits end at the same distance from the edge.
        content.text(StandardFont::Helvetica, numberSize,
                     x - 3 - ZARV::Pdf::textWidth(StandardFont::Helvetica, numberSize, text), baseline, text);
        content.text(StandardFont::Helvetica, numberSize, x + place.width + 3, baseline, text);
    }
}

// Grey wedges in the gutter point at each column and row that the next
// sheet repeats, where the sheets are taped over each other.
void overlapMarks(Content& content, const BoardSheet& sheet, const GuideDocument::Placement& place)
{
    // Beyond the edge numbers, within the gutter and the margin.
    const double s = place.scale, w = sheet.part.width * s, h = sheet.part.height * s, size = 4, away = 13;
    content.fillColour(outline);
    const auto wedge = [&](double x, double y, double dx, double dy) {
        // A triangle whose point is at (x, y), opening away in (dx, dy).
        content.moveTo(x, y);
        // For the direction (0, 1) the two corners are (x - 2, y + 4) and (x + 2, y + 4). The
        // third side needs no line, as a PDF fill closes open paths.
        content.lineTo(x + dx * size - dy * size / 2, y + dy * size - dx * size / 2);
        content.lineTo(x + dx * size + dy * size / 2, y + dy * size + dx * size / 2);
    };
    // A shared column is the outermost one of the sheet, so its centre is half a peg in from the
    // cut edge.
    for (const auto& [cut, at] : {std::pair{sheet.cutLeft, 0.5}, std::pair{sheet.cutRight, sheet.part.width - 0.5}})
        if (cut) {
            wedge(place.x + at * s, place.y + h + away, 0, 1);
            wedge(place.x + at * s, place.y - away, 0, -1);
        }
    for (const auto& [cut, at] : {std::pair{sheet.cutBottom, 0.5}, std::pair{sheet.cutTop, sheet.part.height - 0.5}})
        if (cut) {
            // Row numbers spread sideways by their width, so these wedges stand 8 points further
            // out than those above and below the board.
            wedge(place.x - away - 8, place.y + at * s, -1, 0);
            wedge(place.x + w + away + 8, place.y + at * s, 1, 0);
        }
    content.fill();
}

} // namespace

GuideDocument::GuideDocument(const Palette& palette, std::vector<NamedPattern>& patterns, const GuideSettings& settings)
    : palette(palette), settings(settings), layout(layoutSections(patterns, palette, settings)), list(palette)
{
    for (const NamedPattern& named : patterns)
        title += (title.empty() ? "" : ", ") + named.name;
    // The order of this walk gives each board its index in the list. pdf() has to visit the boards
    // in the same order, since boardLegend asks for the colours by that index.
    for (const GuideSection& section : layout)
        for (const GuideBoard& board : section.boards) {
            list.addBoard(board.label);
            for (const GuidePeg& peg : board.pegs)
                list.add(peg.symbol);
        }
    // Has to follow the counting, because symbols are chosen for the entries found in the list.
    printed = PrintSymbols(list.entries(), settings.paletteSymbols);
}

ZARV::Pdf::Document GuideDocument::pdf(const std::function<void(double)>& progress)
{
    ZARV::Pdf::Document document;
    document.setTitle(winAnsi(title));
    // Placements belong to one run; without this a second call would add to those of the first.
    placed.clear();
    GuidePage page(document, settings);
    overview(page);
    std::size_t boards = 0, index = 0;
    for (const GuideSection& section : layout)
        boards += section.boards.size();
    for (const GuideSection& section : layout)
        for (const GuideBoard& board : section.boards) {
            // Reported before each board is drawn, so four boards give 0, 0.25, 0.5 and 0.75, and
            // 1 is not reported. Without boards the division is never reached.
            if (progress)
                progress(double(index) / double(boards));
            boardPage(page, section, board, index++);
        }
    page.finish();
    return document;
}

// A lone section has its size in the page heading and may use 55 percent of the printable height.
// With several, each gets a heading of its own with its size, and at most 40 percent, so that more
// drawings share a page.
void GuideDocument::overview(GuidePage& page)
{
    std::size_t boards = 0;
    for (const GuideSection& section : layout)
        boards += section.boards.size();
    // Width and height are in pegs: 29 pegs at a pitch of 5 mm come to 145 mm, shown as 14.5 cm. A
    // circle is described by its rings alone.
    const auto sizeLine = [&](const GuideSection& section) {
        const std::string pegs = section.type == Circle ? plural(section.size[0], "ring", "rings")
                                                        : std::to_string(section.size[0]) + times +
                                                              std::to_string(section.size[1]) + " pegs";
        return pegs + ", " + decimal(section.width * settings.pitch / pointsPerMillimetre / 10, 1) + times +
               decimal(section.height * settings.pitch / pointsPerMillimetre / 10, 1) + " cm at " +
               millimetres(settings.pitch) + " from peg to peg";
    };
    const std::vector<ShoppingList::Entry> all = list.entries();
    std::size_t colours = 0;
    // A symbol the palette lacks adds 0 here, though its entry is still listed below.
    for (const ShoppingList::Entry& entry : all)
        colours += entry.defined;
    const std::string summary = plural(boards, "board", "boards") + dot + plural(list.beads(), "bead", "beads") + dot +
                                plural(colours, "colour", "colours");
    const std::string heading = "Building guide: " + winAnsi(layout.size() == 1 ? layout[0].name : title);
    page.start(fitted(StandardFont::HelveticaBold, 13, heading, page.titleWidth()),
               (layout.size() == 1 ? sizeLine(layout[0]) + dot : "") + summary);
    const double printable = settings.paper.height - 2 * GuidePage::margin;
    for (const GuideSection& section : layout)
        sectionDrawing(page, section, layout.size() == 1 ? "" : sizeLine(section),
                       printable * (layout.size() == 1 ? 0.55 : 0.4));
    const double top = page.take(26);
    page.content.fillColour(black);
    page.content.text(StandardFont::HelveticaBold, 11, page.left(), top - 16,
                      "Shopping list: " + plural(list.beads(), "bead", "beads") + " in " +
                          plural(colours, "colour", "colours"));
    entries(page, all);
}

void GuideDocument::sectionDrawing(GuidePage& page, const GuideSection& section, const std::string& sizeLine,
                                   double maximumHeight)
{
    // Drawn at true size at most, and smaller where the width or the allowed height demands it: 58
    // pegs on a width of 500 points get about 8.6 points each instead of 14.17.
    const double scale = std::min({settings.pitch, page.width() / section.width, maximumHeight / section.height});
    const double width = section.width * scale, height = section.height * scale;
    // The heading stays on the page of its drawing.
    const double heading = sizeLine.empty() ? 0 : 30;
    // The heading is reserved together with the drawing and then taken off again, so top is where
    // the drawing's own part begins and the heading texts lie above it. The extra 12 leave 6
    // points over and 6 under the drawing.
    const double top = page.take(heading + height + 12) - heading;
    const double x = page.left() + (page.width() - width) / 2, y = top - 6 - height;
    Content& content = page.content;
    if (!sizeLine.empty()) {
        content.fillColour(black);
        content.text(StandardFont::HelveticaBold, 11, page.left(), top + heading - 12,
                     fitted(StandardFont::HelveticaBold, 11, winAnsi(section.name), page.width()));
        content.text(StandardFont::Helvetica, 9, page.left(), top + heading - 25, sizeLine);
    }
    content.fillColour(settings.background);
    content.rectangle(x, y, width, height);
    content.fill();
    content.save();
    // Up to the restore one unit is one peg and the origin is the section's lower left corner. The
    // outlines and labels after it are in points again and multiply by scale themselves.
    content.transform(scale, 0, 0, scale, x, y);
    std::vector<BeadMark> beads;
    for (const GuideBoard& board : section.boards)
        for (const GuidePeg& peg : board.pegs)
            if (!palette.isFree(peg.symbol))
                beads.push_back({board.x + peg.x, board.y + peg.y, peg.symbol});
    // Both ways of drawing below work through runs of equal symbols, so the beads of all boards
    // are brought together by colour first.
    std::stable_sort(beads.begin(), beads.end(),
                     [](const BeadMark& a, const BeadMark& b) { return a.symbol < b.symbol; });
    if (settings.fused)
        drawFused(content, palette, beads, section.type == Square);
    else
        for (std::size_t i = 0; i < beads.size();) {
            const std::uint8_t symbol = beads[i].symbol;
            content.fillColour(rgbOf(palette, symbol));
            for (; i < beads.size() && beads[i].symbol == symbol; ++i) {
                if (section.type == Square)
                    content.rectangle(beads[i].x - 0.5, beads[i].y - 0.5, 1, 1);
                else
                    content.circle(beads[i].x, beads[i].y, 0.5);
            }
            content.fill();
        }
    content.restore();

    // The places of the grid without a board in light grey, then every board with its label.
    if (!section.emptyPlaces.empty()) {
        content.strokeColour({0.75, 0.75, 0.75});
        content.lineWidth(0.5);
        for (const auto& [px, py, pw, ph] : section.emptyPlaces)
            content.rectangle(x + px * scale, y + py * scale, pw * scale, ph * scale);
        content.stroke();
    }
    content.strokeColour(black);
    content.lineWidth(1);
    for (const GuideBoard& board : section.boards)
        content.rectangle(x + board.x * scale, y + board.y * scale, board.width * scale, board.height * scale);
    content.stroke();
    for (const GuideBoard& board : section.boards) {
        // A quarter of the board's shorter side, held between 5 and 14 points: a side of 40 points
        // gives a label of 10.
        const double size = std::clamp(std::min(board.width, board.height) * scale * 0.25, 5.0, 14.0);
        const double labelWidth = ZARV::Pdf::textWidth(StandardFont::HelveticaBold, size, board.label);
        const double cx = x + (board.x + board.width / 2) * scale, cy = y + (board.y + board.height / 2) * scale;
        // A white patch under the label, 2 points wider on each side, keeps it readable on beads
        // of any colour.
        content.fillColour(white);
        content.rectangle(cx - labelWidth / 2 - 2, cy - size * 0.5, labelWidth + 4, size);
        content.fill();
        content.fillColour(black);
        content.centredText(StandardFont::HelveticaBold, size, cx, cy - centreToBaseline * size, board.label);
    }
}

// Draws one board in one of three ways: at true size if it fits with the start of its legend, cut
// into true-size sheets if it does not, or shrunk to the page if the settings ask to fit or the
// page is too small for useful sheets.
void GuideDocument::boardPage(GuidePage& page, const GuideSection& section, const GuideBoard& board, std::size_t index)
{
    const double header = page.headerHeight();
    const double printableWidth = settings.paper.width - 2 * GuidePage::margin - 2 * gutter;
    const double sheetHeight = settings.paper.height - 2 * GuidePage::margin - header - 2 * gutter;
    // The drawing leaves room for the legend's heading and first row.
    const double printableHeight = sheetHeight - 26 - entryHeight;
    const double scale = std::min({settings.pitch, printableWidth / board.width, printableHeight / board.height});
    // Whole pegs only: 480 points at a pitch of 14.17 hold 33. Sheets may use the full height,
    // without room for the legend.
    const unsigned across = unsigned(printableWidth / settings.pitch), down = unsigned(sheetHeight / settings.pitch);
    // A sheet needs two pegs each way, because neighbours share one and a single peg would leave
    // nothing new to show.
    if (scale < settings.pitch && !settings.fit && across >= 2 && down >= 2) {
        const std::vector<BoardSheet> sheets = boardSheets(board, across, down);
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            // The sheet's place heads the page; the board's rows and columns go below.
            const std::size_t dash = board.title.find(" \x97 ");
            // The three skipped characters are the dash and the space on either side of it. A
            // title without the dash adds nothing here.
            const std::string part = dash == std::string::npos ? "" : board.title.substr(dash + 3) + dot;
            // There can be a single sheet, when the board fits the full height and only the room
            // for the legend was lacking. It then gets no sheet number.
            const std::string where = sheets.size() == 1 ? ""
                                                         : ", sheet " + std::to_string(s + 1) + " of " +
                                                               std::to_string(sheets.size()) + ", " + sheets[s].place;
            page.start(fitted(StandardFont::HelveticaBold, 13, "Board " + board.label + where, page.titleWidth()),
                       fitted(StandardFont::Helvetica, 9,
                              part + "true size, " + millimetres(settings.pitch) +
                                  " from peg to peg; the marked columns and rows go over each other",
                              page.width()));
            // The board is drawn first, as an argument, and the marks then use the place it
            // returns. Only the first sheet is recorded, so that placed holds one entry per board
            // and not one per sheet.
            overlapMarks(page.content, sheets[s], drawBoard(page, section, sheets[s].part, settings.pitch, s == 0));
        }
        // Once for the whole board, after its last sheet, since the counts are those of the board.
        boardLegend(page, index);
        return;
    }
    // An exact comparison is enough, because min returns the pitch itself when nothing else is
    // smaller. Half the pitch is shown as 50 %.
    const std::string scaleText = scale == settings.pitch
                                      ? "true size, " + millimetres(scale) + " from peg to peg"
                                      : "scaled to " + decimal(100 * scale / settings.pitch, 0) +
                                            " % to fit the page, " + millimetres(scale) + " from peg to peg";
    page.start(fitted(StandardFont::HelveticaBold, 13, board.title, page.titleWidth()),
               fitted(StandardFont::Helvetica, 9, winAnsi(section.name) + dot + scaleText, page.width()));
    drawBoard(page, section, board, scale, true);
    boardLegend(page, index);
}

GuideDocument::Placement GuideDocument::drawBoard(GuidePage& page, const GuideSection& section, const GuideBoard& board,
                                                  double scale, bool placeIt)
{
    const double width = board.width * scale, height = board.height * scale;
    // A gutter above and one below, for the column numbers outside the board's edges.
    const double top = page.take(height + 2 * gutter);
    const BoardPlace place{page.left() + (page.width() - width) / 2, top - gutter - height, width, height, scale};
    const Placement where{page.pageNumber(), place.x, place.y, scale};
    if (placeIt)
        placed.push_back(where);
    Content& content = page.content;
    content.fillColour(settings.background);
    content.rectangle(place.x, place.y, width, height);
    content.fill();
    // The grid goes over the background and under the pegs. Other layouts have no straight rows
    // and columns of square cells for it to follow.
    if (section.type == Square)
        drawGrid(content, board, place);
    drawPegs(content, palette, printed, board, place);
    drawEdgeNumbers(content, board, place);
    return where;
}

// The index is the board's position in the constructor's walk over all sections, not within its
// own section.
void GuideDocument::boardLegend(GuidePage& page, std::size_t index)
{
    const std::vector<ShoppingList::Entry> colours = list.boardEntries(index);
    std::uint64_t count = 0;
    // Cells whose symbol the palette lacks are left out of the total but still appear among the
    // entries.
    for (const ShoppingList::Entry& entry : colours)
        count += entry.defined ? entry.count : 0;
    const double legendTop = page.take(26);
    page.content.fillColour(black);
    page.content.text(StandardFont::HelveticaBold, 11, page.left(), legendTop - 16,
                      "Colours on this board: " + plural(count, "bead", "beads"));
    entries(page, colours);
}

void GuideDocument::entries(GuidePage& page, const std::vector<ShoppingList::Entry>& colours)
{
    // As many columns as fit at 170 points, widened to fill the page: 523 points give three of
    // about 174. At least one is needed, both for the division and for the loop, which advances by
    // this number.
    const std::size_t columns = std::max<std::size_t>(1, std::size_t(page.width() / entryWidth));
    const double width = page.width() / double(columns);
    const bool finishes = palette.hasFinishes();
    for (std::size_t i = 0; i < colours.size(); i += columns) {
        // Each entry's name in lines of its column; the row is as tall as its longest.
        std::vector<std::vector<std::string>> names;
        std::vector<double> nameAts;
        std::size_t lines = 1;
        // This first pass only measures, because the height of the row must be known before take()
        // reserves it; the second pass draws.
        for (std::size_t j = i; j < std::min(colours.size(), i + columns); ++j) {
            const ShoppingList::Entry& entry = colours[j];
            const double countWidth = ZARV::Pdf::textWidth(StandardFont::HelveticaBold, 9, std::to_string(entry.count));
            const std::string& symbol = printed[entry.symbol];
            // The symbol starts at 22 and gets at least 14 points, so short symbols leave their
            // names aligned at 36 and longer ones push the name to the right.
            nameAts.push_back(22 + std::max(14.0, ZARV::Pdf::textWidth(StandardFont::Helvetica, 9, symbol) + 4));
            std::string name = entry.defined ? winAnsi(palette.nameOf(entry.symbol)) : "not in the palette";
            if (entry.defined && finishes)
                name += (name.empty() ? "" : dot) + palette.finishOf(entry.symbol);
            // A nameless entry gets no lines, while the row keeps the height of one. The width
            // leaves 6 points between the name and the count, which ends 8 points before the
            // column's edge.
            names.push_back(name.empty()
                                ? std::vector<std::string>{}
                                : wrapped(StandardFont::Helvetica, 9, name, width - nameAts.back() - countWidth - 14));
            lines = std::max(lines, names.back().size());
        }
        // One line fits the entry height; three lines make 20 + 2 * 10.5 = 41 points.
        const double top = page.take(entryHeight + double(lines - 1) * lineHeight);
        Content& content = page.content;
        std::vector<BeadMark> swatches;
        for (std::size_t j = i; j < std::min(colours.size(), i + columns); ++j) {
            const ShoppingList::Entry& entry = colours[j];
            // The centre of the first line, not of the whole row, so swatch, symbol and count stay
            // level with the start of a wrapped name.
            const double x = page.left() + double(j - i) * width, cy = top - entryHeight / 2;
            if (entry.defined)
                swatches.push_back({x + 9, cy, entry.symbol});
            else {
                // An undefined symbol has no colour to show, so it gets an empty grey ring of the
                // swatch's size.
                content.strokeColour(emptyPeg);
                content.lineWidth(0.8);
                content.circle(x + 9, cy, 7);
                content.stroke();
            }
            const std::string count = std::to_string(entry.count);
            const double countWidth = ZARV::Pdf::textWidth(StandardFont::HelveticaBold, 9, count);
            content.fillColour(black);
            // The 3.2 centres 9 point text on cy, as centreToBaseline would with 3.24.
            content.text(StandardFont::Helvetica, 9, x + 22, cy - 3.2, printed[entry.symbol]);
            for (std::size_t line = 0; line < names[j - i].size(); ++line)
                content.text(StandardFont::Helvetica, 9, x + nameAts[j - i], cy - 3.2 - double(line) * lineHeight,
                             names[j - i][line]);
            content.text(StandardFont::HelveticaBold, 9, x + width - 8 - countWidth, cy - 3.2, count);
        }
        // One call for the swatches of the whole row, so that drawBeads can group them; their
        // symbols are printed as on the boards.
        drawBeads(page.content, palette, printed, swatches, 7, 7.5);
    }
}

} // namespace Quilto
