#pragma once

#include "app/picture/ColorHistogram.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"

#include <cstdint>
#include <vector>

namespace Quilto {

// Chooses a given number of a palette's beads for the colours of a pattern's
// cells, so that the sum over the cells of the distance from each cell's
// colour to the nearest chosen bead is as small as it can be found.
class ColorSelection {
public:
    ColorSelection(const std::vector<ColorHistogram::Entry>& cells, const Palette& beads,
                   const ZARV::ColorDistance& distance);

    // The sum over the cells of the distance to their nearest bead of chosen.
    double cost(const std::vector<std::uint8_t>& chosen) const;
    // The beads that the most cells take when every bead may be taken.
    std::vector<std::uint8_t> mostUsed(std::size_t count) const;
    // One bead after another, each the one that lowers the cost most.
    std::vector<std::uint8_t> greedy(std::size_t count) const;
    // Swaps a chosen bead for another as long as the best swap lowers the cost.
    std::vector<std::uint8_t> improved(const std::vector<std::uint8_t>& chosen) const;
    // The better start of greedy and mostUsed, improved; in byte order.
    std::vector<std::uint8_t> choose(std::size_t count) const;

private:
    using Indices = std::vector<std::uint32_t>;

    float distance(std::size_t cell, std::uint32_t bead) const { return distances[cell * symbols.size() + bead]; }
    double cost(const Indices& chosen) const;
    Indices indices(const std::vector<std::uint8_t>& chosen) const;
    std::vector<std::uint8_t> symbolsOf(Indices chosen) const;

    std::vector<std::uint8_t> symbols;
    std::vector<double> weights;
    // Per cell colour, its distance to every bead.
    std::vector<float> distances;
};

} // namespace Quilto
