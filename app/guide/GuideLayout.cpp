/*
 * Turns each layer of each pattern into a section of boards ready to draw, measured in pegs from
 * the lower left corner with y upwards. layoutSections() first walks a layer's cells into a flat
 * list of pegs, then either has cutSquare() split that list on a grid of bands around the beads or
 * keeps it whole as one board. Mirroring moves only where things are drawn: labels, titles and
 * column numbers still follow the unmirrored design. The pattern counts rows from the top, so
 * every y is flipped on the way.
 */
#include "app/guide/GuideLayout.h"

#include "bead/BoardBands.h"

namespace Quilto {

namespace {

// Single WinAnsi bytes rather than UTF-8, because board titles are built in that encoding.
const char* const emDash = "\x97";
const char* const enDash = "\x96";
const char* const times = " \xD7 ";

std::string range(unsigned first, unsigned last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + enDash + std::to_string(last);
}

std::string sizeText(const ZARV::Tuple<2, unsigned>& size)
{
    return std::to_string(size[0]) + times + std::to_string(size[1]);
}

// Row letters as spreadsheets count: A to Z, then AA.
std::string rowLetters(std::size_t index)
{
    // There is no zero digit, so n starts one above the index and each step takes one off before
    // dividing. Index 25 gives Z; index 27 gives n = 28, hence B, then n = 1, hence A in front:
    // AB.
    std::string letters;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

// Whether a board's part of the layer holds a bead of the palette.
bool holdsBead(const PatternLayer& layer, const Palette& palette, unsigned left, unsigned top, unsigned columns,
               unsigned rows)
{
    for (unsigned d = 0; d < rows; ++d)
        for (unsigned c = 0; c < columns; ++c)
            if (!palette.isFree(std::uint8_t(layer.symbols[std::size_t(top + d) * layer.size[0] + left + c])))
                return true;
    return false;
}

// The pegs are the layer's, row by row. The boards are cut around the beads
// at the seams pack cuts, and a board without a bead is left out; a layer
// without beads is cut whole.
void cutSquare(GuideSection& section, const PatternLayer& layer, const Palette& palette,
               const std::vector<GuidePeg>& pegs, const std::string& prefix, const GuideSettings& settings)
{
    const unsigned w = section.size[0], h = section.size[1];
    ZARV::Hyperrectangle<2, unsigned> box = beadBox(layer, palette);
    // An empty bead box means no beads, and the whole layer takes its place so that there is still
    // something to cut.
    if (box.size[0] == 0)
        box = ZARV::Hyperrectangle<2, unsigned>(ZARV::Point<2, unsigned>(0, 0), ZARV::Tuple<2, unsigned>(w, h));
    const auto columnBands = boardBands(box.origin[0], box.size[0], settings.board);
    const auto rowBands = boardBands(box.origin[1], box.size[1], settings.board);
    // Asked of the layer again, since box may have been replaced above. Without this flag a layer
    // with no beads would have every board skipped.
    const bool anyBead = beadBox(layer, palette).size[0] != 0;
    for (std::size_t rowBand = 0; rowBand < rowBands.size(); ++rowBand) {
        const auto [top, rows] = rowBands[rowBand];
        for (std::size_t columnBand = 0; columnBand < columnBands.size(); ++columnBand) {
            const auto [left, columns] = columnBands[columnBand];
            if (anyBead && !holdsBead(layer, palette, left, top, columns, rows)) {
                // Bands count from the top left of the design, places from the lower left of the
                // drawing. With w = 50, a band at left 29 of 21 columns lies at 29, or at 50 - 29
                // - 21 = 0 when mirrored.
                section.emptyPlaces.push_back({double(settings.mirror ? w - left - columns : left),
                                               double(h - top - rows), double(columns), double(rows)});
                continue;
            }
            GuideBoard board;
            board.label = prefix + rowLetters(rowBand) + std::to_string(columnBand + 1);
            board.title = "Board " + board.label + " " + emDash + " rows " + range(top + 1, top + rows) + ", columns " +
                          range(left + 1, left + columns) + " of " + sizeText(section.size);
            board.width = columns;
            board.height = rows;
            board.x = settings.mirror ? w - left - columns : left;
            board.y = h - top - rows;
            // Only the symbol comes from the section's pegs; x and y are worked out afresh,
            // relative to this board's own corner. The peg's index uses the full layer width w,
            // not the board's.
            for (unsigned d = 0; d < rows; ++d)
                for (unsigned c = 0; c < columns; ++c) {
                    const double x = settings.mirror ? columns - c - 0.5 : c + 0.5;
                    board.pegs.push_back({x, rows - d - 0.5, pegs[std::size_t(top + d) * w + left + c].symbol,
                                          left + c + 1, top + d + 1});
                }
            for (unsigned c = 0; c < columns; ++c)
                board.columns.push_back({settings.mirror ? columns - c - 0.5 : c + 0.5, left + c + 1});
            for (unsigned d = 0; d < rows; ++d)
                board.rows.push_back({rows - d - 0.5, top + d + 1});
            for (unsigned c = 0; c <= columns; ++c)
                board.verticalLines.push_back({settings.mirror ? columns - c : double(c), left + c});
            for (unsigned d = 0; d <= rows; ++d)
                board.horizontalLines.push_back({double(rows - d), top + d});
            section.boards.push_back(std::move(board));
        }
    }
}

} // namespace

std::vector<GuideSection> layoutSections(std::vector<NamedPattern>& patterns, const Palette& palette,
                                         const GuideSettings& settings)
{
    // Counted over all patterns beforehand, because the first section's labels already depend on
    // whether others follow.
    std::size_t count = 0;
    for (const NamedPattern& named : patterns)
        count += named.pattern.layerCount();
    std::vector<GuideSection> sections;
    for (NamedPattern& named : patterns) {
        BeadPattern& pattern = named.pattern;
        for (std::uint32_t k = 0; k < pattern.layerCount(); ++k) {
            GuideSection section;
            section.name = named.name + (pattern.layerCount() > 1 ? ", layer " + std::to_string(k + 1) : "");
            section.type = pattern.type();
            section.size = pattern.layer(k).size;
            // The bounds of the cell centres and half a peg around them, as show draws.
            // Pictures show the first row on top: y grows downwards from it.
            const ZARV::Hyperrectangle<2, float> bounds = pattern.layerBounds(k);
            // The bounds run between cell centres, so half a peg is added on each side: 29 columns
            // span 28 and make a width of 29.
            section.width = bounds.size[0] + 1.0;
            section.height = bounds.size[1] + 1.0;
            std::vector<GuidePeg> pegs;
            // A hex row takes two index steps per column: with 10 columns the stride is 20, and
            // index 43 falls in row 3, column 3 / 2 + 1 = 2. For the other types the stride is
            // kept at 1 or more, as it is a divisor.
            const std::uint32_t stride = section.type == Hex ? 2 * section.size[0] : std::max(1u, section.size[0]);
            for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
                const ZARV::Point<2, float> position = cell.cellPosition();
                const double x = position[0] - bounds.origin[0] + 0.5;
                const double y = section.height - (position[1] - bounds.origin[1] + 0.5);
                const bool rings = section.type == Circle;
                const unsigned row = rings ? 0 : cell.index / stride + 1;
                const unsigned column = rings ? 0 : (cell.index % stride) / (section.type == Hex ? 2 : 1) + 1;
                pegs.push_back({settings.mirror ? section.width - x : x, y, static_cast<std::uint8_t>(cell.symbol()),
                                column, row});
            }
            // The section is appended only at the end of this pass, so its own number is the
            // current size plus one.
            const std::string prefix = count > 1 ? std::to_string(sections.size() + 1) + "." : "";
            // cutSquare() finds pegs by row times width plus column, which holds only with exactly
            // one peg per cell. A square layer with any other count stays whole.
            if (section.type == Square && pegs.size() == std::size_t(section.size[0]) * section.size[1]) {
                cutSquare(section, pattern.layer(k), palette, pegs, prefix, settings);
            } else {
                GuideBoard board;
                board.label = prefix + "A1";
                board.title = "Board " + board.label + " " + emDash + " the whole " +
                              (section.type == Circle ? "circle of " + std::to_string(section.size[0]) + " rings"
                                                      : std::string(section.type == Hex ? "hex " : "") + "layer of " +
                                                            sizeText(section.size));
                board.width = section.width;
                board.height = section.height;
                board.x = board.y = 0;
                board.pegs = std::move(pegs);
                if (section.type != Circle) {
                    // Columns where the unshifted rows have their pegs.
                    for (unsigned c = 0; c < section.size[0]; ++c)
                        board.columns.push_back({settings.mirror ? section.width - c - 0.5 : c + 0.5, c + 1});
                    // Rows of a hex layer lie half the square root of 3 apart, so the third row's
                    // centre is 2 * 0.866 + 0.5 = 2.232 pegs below the top edge.
                    const double rowStep = section.type == Hex ? double(float(0.8660254037844386)) : 1.0;
                    for (unsigned r = 0; r < section.size[1]; ++r)
                        board.rows.push_back({section.height - (r * rowStep + 0.5), r + 1});
                }
                section.boards.push_back(std::move(board));
            }
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

} // namespace Quilto
