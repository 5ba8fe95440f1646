/*
 * Tidies a finished layer in place, in two independent ways: one recolours isolated beads from
 * their surroundings, the other removes colours that are hardly used. Both leave cells alone whose
 * symbol the palette reports as free, and both measure likeness with the distance passed in. The
 * first works cell by cell and sees its own earlier changes, while the second settles all
 * replacements in a table before it touches a cell.
 */
#include "app/picture/PatternCleanup.h"

#include <array>
#include <vector>

namespace Quilto {

namespace {

// Enough for any picture's singles: each pass leaves fewer behind.
constexpr unsigned cleanPasses = 16;

bool isBead(const Palette& beads, char symbol) { return !beads.isFree(std::uint8_t(symbol)); }

// The colour a single bead takes from its neighbours.
char neighboursColour(const Palette& beads, const ZARV::ColorDistance& distance, char own,
                      const std::vector<char>& neighbours)
{
    std::array<unsigned, 256> votes{};
    for (const char n : neighbours)
        ++votes[std::uint8_t(n)];
    const auto away = [&](char n) {
        return distance(beads.colorOf(std::uint8_t(n)), beads.colorOf(std::uint8_t(own)));
    };
    // Needs at least one neighbour, which the caller checks. Neighbours R, R, B and G give R by
    // two votes to one; with only B and G the votes tie and the one closer to own wins.
    char chosen = neighbours.front();
    for (const char n : neighbours) {
        const unsigned a = votes[std::uint8_t(n)], b = votes[std::uint8_t(chosen)];
        if (a > b ||
            (a == b && (away(n) < away(chosen) || (away(n) == away(chosen) && std::uint8_t(n) < std::uint8_t(chosen)))))
            chosen = n;
    }
    return chosen;
}

} // namespace

std::uint64_t cleanSingleBeads(PatternLayer& layer, const Palette& beads, const ZARV::ColorDistance& distance)
{
    const std::size_t width = layer.size[0], height = layer.size[1];
    std::uint64_t changed = 0;
    for (unsigned pass = 0; pass < cleanPasses; ++pass) {
        std::uint64_t before = changed;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                char& cell = layer.symbols[y * width + x];
                if (!isBead(beads, cell))
                    continue;
                std::vector<char> neighbours;
                bool alone = true;
                const auto look = [&](std::size_t nx, std::size_t ny) {
                    const char n = layer.symbols[ny * width + nx];
                    // A free neighbour differs from the bead, so it does not end its being alone,
                    // but it gets no vote either.
                    alone = alone && n != cell;
                    if (isBead(beads, n))
                        neighbours.push_back(n);
                };
                if (x > 0)
                    look(x - 1, y);
                if (x + 1 < width)
                    look(x + 1, y);
                if (y > 0)
                    look(x, y - 1);
                if (y + 1 < height)
                    look(x, y + 1);
                if (!alone || neighbours.empty())
                    continue;
                // Written at once, so cells visited later see the new colour. The bead now matches
                // the neighbour it copied, and since only single beads change, neither of the two
                // becomes single again.
                cell = neighboursColour(beads, distance, cell, neighbours);
                ++changed;
            }
        if (changed == before)
            break;
    }
    return changed;
}

RareColours dropRareColours(PatternLayer& layer, const Palette& beads, const ZARV::ColorDistance& distance,
                            std::uint64_t minimum)
{
    std::array<std::uint64_t, 256> counts{};
    for (const char cell : layer.symbols)
        if (isBead(beads, cell))
            ++counts[std::uint8_t(cell)];
    // The strict comparison leaves the smallest byte in front when counts tie.
    unsigned most = 0;
    for (unsigned s = 1; s < 256; ++s)
        if (counts[s] > counts[most])
            most = s;
    std::array<bool, 256> kept{};
    // With a minimum of 5 and counts of 3 and 2, both colours fall short; the first stays as the
    // most used and takes over the 2 cells of the other.
    for (unsigned s = 0; s < 256; ++s)
        kept[s] = counts[s] >= minimum || s == most;
    // Starts as the identity, and targets are kept colours only. So no replacement leads to
    // another, and one pass over the cells is enough.
    std::array<char, 256> into{};
    RareColours dropped;
    for (unsigned s = 0; s < 256; ++s) {
        into[s] = char(s);
        if (counts[s] == 0 || kept[s])
            continue;
        ++dropped.colours;
        dropped.cells += counts[s];
        // Negative means no target yet. One is always found, because the most used colour is kept
        // and has cells whenever some colour is dropped.
        float best = -1.0f;
        for (unsigned k = 0; k < 256; ++k) {
            const float d = distance(beads.colorOf(std::uint8_t(k)), beads.colorOf(std::uint8_t(s)));
            if (counts[k] > 0 && kept[k] && (best < 0.0f || d < best)) {
                best = d;
                into[s] = char(k);
            }
        }
    }
    for (char& cell : layer.symbols)
        if (isBead(beads, cell))
            cell = into[std::uint8_t(cell)];
    return dropped;
}

} // namespace Quilto
