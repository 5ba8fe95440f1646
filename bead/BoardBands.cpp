/*
 * Splits the part of a square layer that holds beads into pieces no larger than a board. beadBox()
 * finds the smallest box around the beads, and panelRegions() cuts such a box by crossing the
 * bands that boardBands() gives for each axis. An empty box or a board side of 0 yields no pieces.
 */
#include "bead/BoardBands.h"

#include <algorithm>
#include <cstdint>

namespace Quilto {

std::vector<std::pair<unsigned, unsigned>> boardBands(unsigned a, unsigned n, unsigned p)
{
    std::vector<std::pair<unsigned, unsigned>> result;
    if (n == 0 || p == 0)
        return result;
    // 64-bit sums: a board size from the command line may be close to 2^32.
    const std::uint64_t e = std::uint64_t(a) + n;
    const std::uint64_t r = n % p;
    const std::uint64_t k = (std::uint64_t(n) + p - 1) / p;
    std::uint64_t width = p;
    // k boards have k * p - n pegs to spare, and the first band gives up half of them, rounded up.
    // For n = 65 and p = 29, k is 3 and the spare 22 makes the first band 29 - 11 = 18, so the
    // bands are 18, 29 and 18.
    if (n <= p)
        width = n;
    else if (r != 0 && 2 * r < p)
        width = p - (k * p - n + 1) / 2;
    for (std::uint64_t x = a; x < e;) {
        result.emplace_back(unsigned(x), unsigned(width));
        x += width;
        width = std::min<std::uint64_t>(p, e - x);
    }
    return result;
}

ZARV::Hyperrectangle<2, unsigned> beadBox(const PatternLayer& layer, const Palette& palette)
{
    ZARV::Hyperrectangle<2, unsigned> box;
    const unsigned width = layer.size[0];
    if (width == 0)
        return box;
    const std::uint64_t cells = std::min<std::uint64_t>(layer.symbols.size(), std::uint64_t(width) * layer.size[1]);
    for (std::uint32_t i = 0; i < cells; ++i) {
        if (palette.isFree(std::uint8_t(layer.symbols[i])))
            continue;
        const ZARV::Point<2, unsigned> cell(i % width, i / width);
        // A width of 0 means no bead so far; the first bead replaces the box, so that the default
        // origin is not drawn in.
        if (box.size[0] == 0)
            box = ZARV::Hyperrectangle<2, unsigned>(cell, {1, 1});
        else
            box.include(cell);
    }
    return box;
}

std::vector<ZARV::Hyperrectangle<2, unsigned>> panelRegions(const ZARV::Hyperrectangle<2, unsigned>& box,
                                                            const ZARV::Tuple<2, unsigned>& panel)
{
    std::vector<ZARV::Hyperrectangle<2, unsigned>> regions;
    const auto columns = boardBands(box.origin[0], box.size[0], panel[0]);
    for (const auto& [y, height] : boardBands(box.origin[1], box.size[1], panel[1]))
        for (const auto& [x, width] : columns)
            regions.emplace_back(ZARV::Point<2, unsigned>(x, y), ZARV::Tuple<2, unsigned>(width, height));
    return regions;
}

} // namespace Quilto
