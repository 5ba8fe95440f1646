#include "web/engine/PatternJobs.h"

#include "app/engine/Engine.h"

#include <cmath>
#include <map>

namespace Quilto::Web {

namespace {

// Lines of a layer as the file holds them: rows of the width (two
// characters a peg for hex, gaps included), or rings of 6q cells.
std::uint64_t lineStart(PatternType type, const ZARV::Tuple<2, unsigned>& size, std::uint64_t line)
{
    if (type == Circle)
        return line == 0 ? 0 : 3 * line * (line - 1) + 1;
    return line * (type == Hex ? 2ull * size[0] : size[0]);
}

std::uint64_t lineOf(PatternType type, const ZARV::Tuple<2, unsigned>& size, std::uint64_t index)
{
    if (type != Circle)
        return index / (type == Hex ? 2ull * size[0] : size[0]);
    std::uint64_t line = 0;
    while (lineStart(type, size, line + 1) <= index)
        ++line;
    return line;
}

// The storage index of every cell of the layer that holds a bead place.
std::vector<bool> cellPlaces(BeadPattern& pattern, std::uint32_t layer)
{
    std::vector<bool> places(pattern.layer(layer).symbols.size());
    const char* first = pattern.layer(layer).symbols.data();
    for (LayerCursor cell = pattern.cursor(layer); !cell.atEnd(); cell.next())
        places[std::size_t(&cell.symbol() - first)] = true;
    return places;
}

const std::vector<bool>& placesOf(std::map<std::uint32_t, std::vector<bool>>& known, BeadPattern& pattern,
                                  std::uint32_t layer)
{
    auto found = known.find(layer);
    if (found == known.end())
        found = known.emplace(layer, cellPlaces(pattern, layer)).first;
    return found->second;
}

} // namespace

std::optional<CellAddress> cellAt(BeadPattern& pattern, std::uint32_t layer, float scale, double x, double y)
{
    if (layer >= pattern.layerCount())
        return std::nullopt;
    // The image of `show`: a margin of half a pitch (1.25 bead sizes) around
    // the cell centres, the file's first row on top; a bead is a disc of the
    // bead size.
    const ZARV::Hyperrectangle<2, float> bounds = pattern.layerBounds(layer);
    const double pitch = 1.25 * scale;
    const double px = (x + 0.5) / pitch + bounds.origin[0] - 0.5;
    const double py = (y + 0.5) / pitch + bounds.origin[1] - 0.5;
    const PatternLayer& cells = pattern.layer(layer);
    const PatternType type = pattern.type();
    std::optional<CellAddress> found;
    // A disc of the bead size; small beads are drawn as the nearest cell's colour.
    double nearest = scale > 1.5f ? 0.25 * scale * scale / (pitch * pitch) : INFINITY;
    const char* first = cells.symbols.data();
    for (LayerCursor cell = pattern.cursor(layer); !cell.atEnd(); cell.next()) {
        const ZARV::Point<2, float> centre = cell.cellPosition();
        const double dx = centre[0] - px, dy = centre[1] - py, distance = dx * dx + dy * dy;
        if (distance <= nearest) {
            nearest = distance;
            const std::uint64_t index = std::uint64_t(&cell.symbol() - first);
            const std::uint64_t line = lineOf(type, cells.size, index);
            found = CellAddress{layer, std::uint32_t(line), std::uint32_t(index - lineStart(type, cells.size, line))};
        }
    }
    return found;
}

void paint(BeadPattern& pattern, const std::vector<CellAddress>& cells, char symbol)
{
    std::map<std::uint32_t, std::vector<bool>> places;
    for (const CellAddress& cell : cells) {
        if (cell.layer >= pattern.layerCount())
            throw Failure("The pattern has no layer " + std::to_string(cell.layer) + ".");
        PatternLayer& layer = pattern.layer(cell.layer);
        const PatternType type = pattern.type();
        // Rows (rings) of the layer only: the start of a far one would overflow.
        const std::uint32_t lines = type == Circle ? layer.size[0] : layer.size[1];
        const std::uint64_t start = cell.row < lines ? lineStart(type, layer.size, cell.row) : 0;
        const std::uint64_t next = cell.row < lines ? lineStart(type, layer.size, std::uint64_t(cell.row) + 1) : 0;
        const std::uint64_t index = start + cell.column;
        if (index >= next || index >= layer.symbols.size() || !placesOf(places, pattern, cell.layer)[index])
            throw Failure("Layer " + std::to_string(cell.layer) + " has no cell at row " + std::to_string(cell.row) +
                          ", column " + std::to_string(cell.column) + ".");
        layer.symbols[index] = symbol;
    }
}

} // namespace Quilto::Web
