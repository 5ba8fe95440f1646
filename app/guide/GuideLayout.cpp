#include "app/guide/GuideLayout.h"

#include "bead/BoardBands.h"

namespace Quilto {

namespace {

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

// The boards are cut around the beads at the seams pack cuts, and a board
// without a bead is left out; a layer without beads is cut whole.
void cutSquare(GuideSection& section, const Palette& palette, const GuideSettings& settings)
{
    const PatternLayer& layer = section.pattern->layer(section.layer);
    const unsigned w = section.size[0], h = section.size[1];
    ZARV::Hyperrectangle<2, unsigned> box = beadBox(layer, palette);
    const bool anyBead = box.size[0] != 0;
    if (!anyBead)
        box = ZARV::Hyperrectangle<2, unsigned>(ZARV::Point<2, unsigned>(0, 0), ZARV::Tuple<2, unsigned>(w, h));
    section.cut = true;
    section.columnBands = boardBands(box.origin[0], box.size[0], settings.board);
    section.rowBands = boardBands(box.origin[1], box.size[1], settings.board);
    for (std::size_t rowBand = 0; rowBand < section.rowBands.size(); ++rowBand) {
        const auto [top, rows] = section.rowBands[rowBand];
        for (std::size_t columnBand = 0; columnBand < section.columnBands.size(); ++columnBand) {
            const auto [left, columns] = section.columnBands[columnBand];
            if (anyBead && !holdsBead(layer, palette, left, top, columns, rows))
                section.emptyPlaces.push_back({double(settings.mirror ? w - left - columns : left),
                                               double(h - top - rows), double(columns), double(rows)});
            else
                section.kept.push_back(std::uint32_t(rowBand * section.columnBands.size() + columnBand));
        }
    }
}

} // namespace

GuideBoard GuideSection::frame(std::size_t index) const
{
    GuideBoard board;
    if (!isCut()) {
        board.label = prefix + "A1";
        board.title = "Board " + board.label + " " + emDash + " the whole " +
                      (type == Circle ? "circle of " + std::to_string(size[0]) + " rings"
                                      : std::string(type == Hex ? "hex " : "") + "layer of " + sizeText(size));
        board.width = width;
        board.height = height;
        board.x = board.y = 0;
        return board;
    }
    const std::size_t rowBand = kept[index] / columnBands.size(), columnBand = kept[index] % columnBands.size();
    const auto [top, rows] = rowBands[rowBand];
    const auto [left, columns] = columnBands[columnBand];
    board.label = prefix + rowLetters(rowBand) + std::to_string(columnBand + 1);
    board.title = "Board " + board.label + " " + emDash + " rows " + range(top + 1, top + rows) + ", columns " +
                  range(left + 1, left + columns) + " of " + sizeText(size);
    board.width = columns;
    board.height = rows;
    board.x = mirror ? size[0] - left - columns : left;
    board.y = size[1] - top - rows;
    return board;
}

void GuideSection::cells(std::size_t index, const std::function<void(std::uint32_t, std::uint8_t)>& visit) const
{
    if (!isCut()) {
        for (LayerCursor cell = pattern->cursor(layer); !cell.atEnd(); cell.next())
            visit(cell.index, static_cast<std::uint8_t>(cell.symbol()));
        return;
    }
    const std::string& symbols = pattern->layer(layer).symbols;
    const auto [top, rows] = rowBands[kept[index] / columnBands.size()];
    const auto [left, columns] = columnBands[kept[index] % columnBands.size()];
    for (unsigned d = 0; d < rows; ++d)
        for (unsigned c = 0; c < columns; ++c) {
            const std::uint32_t cell = (top + d) * size[0] + left + c;
            visit(cell, static_cast<std::uint8_t>(symbols[cell]));
        }
}

double GuideSection::cellX(std::uint32_t cell) const
{
    const unsigned column = cell % size[0];
    return mirror ? size[0] - column - 0.5 : column + 0.5;
}

double GuideSection::cellY(std::uint32_t cell) const { return size[1] - cell / size[0] - 0.5; }

GuideBoard GuideSection::board(std::size_t index) const
{
    GuideBoard board = frame(index);
    if (isCut()) {
        const unsigned columns = unsigned(board.width), rows = unsigned(board.height);
        const unsigned top = rowBands[kept[index] / columnBands.size()].first;
        const unsigned left = columnBands[kept[index] % columnBands.size()].first;
        unsigned d = 0, c = 0;
        cells(index, [&](std::uint32_t, std::uint8_t symbol) {
            const double x = mirror ? columns - c - 0.5 : c + 0.5;
            board.pegs.push_back({x, rows - d - 0.5, symbol, left + c + 1, top + d + 1});
            if (++c == columns)
                c = 0, ++d;
        });
        for (unsigned c = 0; c < columns; ++c)
            board.columns.push_back({mirror ? columns - c - 0.5 : c + 0.5, left + c + 1});
        for (unsigned d = 0; d < rows; ++d)
            board.rows.push_back({rows - d - 0.5, top + d + 1});
        for (unsigned c = 0; c <= columns; ++c)
            board.verticalLines.push_back({mirror ? columns - c : double(c), left + c});
        for (unsigned d = 0; d <= rows; ++d)
            board.horizontalLines.push_back({double(rows - d), top + d});
        return board;
    }
    // The bounds of the cell centres and half a peg around them, as show draws.
    // Pictures show the first row on top: y grows downwards from it.
    const ZARV::Hyperrectangle<2, float> bounds = pattern->layerBounds(layer);
    const std::uint32_t stride = type == Hex ? 2 * size[0] : std::max(1u, size[0]);
    for (LayerCursor cell = pattern->cursor(layer); !cell.atEnd(); cell.next()) {
        const ZARV::Point<2, float> position = cell.cellPosition();
        const double x = position[0] - bounds.origin[0] + 0.5;
        const double y = height - (position[1] - bounds.origin[1] + 0.5);
        const bool rings = type == Circle;
        const unsigned row = rings ? 0 : cell.index / stride + 1;
        const unsigned column = rings ? 0 : (cell.index % stride) / (type == Hex ? 2 : 1) + 1;
        board.pegs.push_back({mirror ? width - x : x, y, static_cast<std::uint8_t>(cell.symbol()), column, row});
    }
    if (type != Circle) {
        // Columns where the unshifted rows have their pegs.
        for (unsigned c = 0; c < size[0]; ++c)
            board.columns.push_back({mirror ? width - c - 0.5 : c + 0.5, c + 1});
        const double rowStep = type == Hex ? double(float(0.8660254037844386)) : 1.0;
        for (unsigned r = 0; r < size[1]; ++r)
            board.rows.push_back({height - (r * rowStep + 0.5), r + 1});
    }
    return board;
}

std::vector<GuideSection> layoutSections(std::vector<NamedPattern>& patterns, const Palette& palette,
                                         const GuideSettings& settings)
{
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
            const ZARV::Hyperrectangle<2, float> bounds = pattern.layerBounds(k);
            section.width = bounds.size[0] + 1.0;
            section.height = bounds.size[1] + 1.0;
            section.pattern = &pattern;
            section.layer = k;
            section.mirror = settings.mirror;
            section.prefix = count > 1 ? std::to_string(sections.size() + 1) + "." : "";
            const std::size_t cells = pattern.layer(k).symbols.size();
            if (section.type == Square && cells == std::size_t(section.size[0]) * section.size[1])
                cutSquare(section, palette, settings);
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

} // namespace Quilto
