/*
 * Picks a limited set of beads by local search over a table of distances. The constructor measures
 * every cell colour against every bead once, and all later work reads that table, with beads as
 * indices into symbols; bytes are turned into indices on entry and back on return. The full choice
 * takes two cheap starts, one by popularity and one by greedy addition, keeps the cheaper and
 * refines it by swaps. Nothing changes after construction, so the methods can be called in any
 * order.
 */
#include "app/picture/ColorSelection.h"

#include "framework/core/ParallelWork.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilto {

namespace {

constexpr double unreached = std::numeric_limits<double>::infinity();
// Each round of swaps looks at every pair once; a good start needs few.
constexpr unsigned swapRounds = 100;

} // namespace

ColorSelection::ColorSelection(const std::vector<ColorHistogram::Entry>& cells, const Palette& beads,
                               const ZARV::ColorDistance& distance)
    : symbols(beads.definedSymbols())
{
    std::vector<ZARV::Color> colours;
    for (const ColorHistogram::Entry& cell : cells) {
        colours.push_back(cell.color);
        weights.push_back(cell.weight);
    }
    const std::size_t count = symbols.size();
    distances.resize(colours.size() * count);
    // Row cell of the table holds count distances, one per bead, and is written only by the range
    // that owns the cell, so the threads need no lock.
    ZARV::parallelRanges(std::uint32_t(colours.size()), 256, [&](std::uint32_t begin, std::uint32_t end) {
        // Each range its own copy: a distance may keep a memo of the last colour.
        const ZARV::ColorDistance local = distance;
        for (std::uint32_t cell = begin; cell < end; ++cell)
            for (std::size_t bead = 0; bead < count; ++bead) {
                const float d = local(beads.colorOf(symbols[bead]), colours[cell]);
                // A palette of absurd components gives no infinities to subtract.
                distances[cell * count + bead] = std::isfinite(d) ? d : std::numeric_limits<float>::max();
            }
    });
}

ColorSelection::Indices ColorSelection::indices(const std::vector<std::uint8_t>& chosen) const
{
    Indices found;
    for (std::uint8_t symbol : chosen) {
        // A symbol that the palette does not define is dropped silently, so the result can be
        // shorter than chosen.
        const auto at = std::find(symbols.begin(), symbols.end(), symbol);
        if (at != symbols.end())
            found.push_back(std::uint32_t(at - symbols.begin()));
    }
    return found;
}

std::vector<std::uint8_t> ColorSelection::symbolsOf(Indices chosen) const
{
    // The argument is a copy, so sorting it leaves the caller's positions alone; improved depends
    // on the positions in its own list.
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::uint8_t> result;
    for (std::uint32_t bead : chosen)
        result.push_back(symbols[bead]);
    return result;
}

double ColorSelection::cost(const Indices& chosen) const
{
    double total = 0.0;
    for (std::size_t cell = 0; cell < weights.size(); ++cell) {
        // With nothing chosen this stays infinite, so an empty choice loses against any real one
        // as soon as there is a cell of positive weight.
        double nearest = unreached;
        for (std::uint32_t bead : chosen)
            nearest = std::min(nearest, double(distance(cell, bead)));
        total += weights[cell] * nearest;
    }
    return total;
}

double ColorSelection::cost(const std::vector<std::uint8_t>& chosen) const { return cost(indices(chosen)); }

std::vector<std::uint8_t> ColorSelection::mostUsed(std::size_t count) const
{
    std::vector<double> use(symbols.size(), 0.0);
    // Without beads there is no use[best] to add to, hence the second condition.
    for (std::size_t cell = 0; cell < weights.size() && !symbols.empty(); ++cell) {
        // Ties go to the smaller byte, as in Palette::nearest.
        std::uint32_t best = 0;
        for (std::uint32_t bead = 1; bead < symbols.size(); ++bead)
            if (distance(cell, bead) < distance(cell, best))
                best = bead;
        use[best] += weights[cell];
    }
    Indices used;
    for (std::uint32_t bead = 0; bead < symbols.size(); ++bead)
        if (use[bead] > 0.0)
            used.push_back(bead);
    // Beads that no cell takes were left out above, so fewer than count may come back. The stable
    // sort keeps the lower index first among equally used beads, which decides who stays at the
    // cut.
    std::stable_sort(used.begin(), used.end(), [&](std::uint32_t a, std::uint32_t b) { return use[a] > use[b]; });
    used.resize(std::min(count, used.size()));
    return symbolsOf(used);
}

std::vector<std::uint8_t> ColorSelection::greedy(std::size_t count) const
{
    // Distance from each cell to its nearest bead so far. Infinity makes the first round use the
    // plain distances.
    std::vector<double> current(weights.size(), unreached);
    std::vector<bool> taken(symbols.size(), false);
    Indices chosen;
    double total = unreached;
    while (chosen.size() < std::min(count, symbols.size()) && !weights.empty()) {
        double best = unreached;
        std::uint32_t pick = 0;
        for (std::uint32_t bead = 0; bead < symbols.size(); ++bead) {
            if (taken[bead])
                continue;
            // The total cost if bead joined the choice. Say cells of weight 3 and 1 lie at 0 and
            // 10 from bead A, and at 4 and 0 from bead B. Alone, A costs 10 and B 12, so A is
            // picked; adding B then brings the cost to 0.
            double sum = 0.0;
            for (std::size_t cell = 0; cell < weights.size(); ++cell)
                sum += weights[cell] * std::min(current[cell], double(distance(cell, bead)));
            if (sum < best) {
                best = sum;
                pick = bead;
            }
        }
        // No bead left brings any cell closer.
        if (!(best < total))
            break;
        total = best;
        taken[pick] = true;
        chosen.push_back(pick);
        for (std::size_t cell = 0; cell < weights.size(); ++cell)
            current[cell] = std::min(current[cell], double(distance(cell, pick)));
    }
    return symbolsOf(chosen);
}

std::vector<std::uint8_t> ColorSelection::improved(const std::vector<std::uint8_t>& start) const
{
    Indices chosen = indices(start);
    const std::size_t cells = weights.size(), beads = symbols.size(), size = chosen.size();
    // With no bead chosen there is nothing to swap out, and with all of them chosen nothing to
    // swap in.
    if (size == 0 || size >= beads)
        return symbolsOf(chosen);
    std::vector<bool> taken(beads, false);
    for (std::uint32_t bead : chosen)
        taken[bead] = true;
    // Per cell: the position in chosen of its nearest bead, that distance and the next.
    std::vector<std::uint32_t> nearest(cells);
    std::vector<double> first(cells), second(cells), extra(size);
    double total = cost(chosen);
    for (unsigned round = 0; round < swapRounds && total > 0.0; ++round) {
        for (std::size_t cell = 0; cell < cells; ++cell) {
            // Rebuilt each round, since a swap can change both distances of any cell. With a
            // single chosen bead second stays infinite, and the minimum below then falls back on
            // the incoming bead.
            first[cell] = second[cell] = unreached;
            for (std::uint32_t at = 0; at < size; ++at) {
                const double d = distance(cell, chosen[at]);
                if (d < first[cell]) {
                    second[cell] = first[cell];
                    first[cell] = d;
                    nearest[cell] = at;
                } else if (d < second[cell]) {
                    second[cell] = d;
                }
            }
        }
        // Swapping bead in for chosen[out] changes the cost by common + extra[out]:
        // the cells it is nearer to gain whatever goes, the others of out fall
        // back to their next bead or to it.
        double bestChange = 0.0;
        std::uint32_t bestIn = 0, bestOut = 0;
        for (std::uint32_t in = 0; in < beads; ++in) {
            if (taken[in])
                continue;
            double common = 0.0;
            std::fill(extra.begin(), extra.end(), 0.0);
            for (std::size_t cell = 0; cell < cells; ++cell) {
                // For a cell of weight 2 with first 3 and second 8, an incoming bead at distance 1
                // adds 2 * (1 - 3) = -4 to common. One at distance 5 adds 2 * (5 - 3) = 4 to the
                // extra of the cell's present bead, the price of taking that one out.
                const double d = distance(cell, in);
                if (d < first[cell])
                    common += weights[cell] * (d - first[cell]);
                else
                    extra[nearest[cell]] += weights[cell] * (std::min(d, second[cell]) - first[cell]);
            }
            for (std::uint32_t out = 0; out < size; ++out)
                if (common + extra[out] < bestChange) {
                    bestChange = common + extra[out];
                    bestIn = in;
                    bestOut = out;
                }
        }
        // Rounding must not make two swaps undo each other for ever.
        if (!(bestChange < -1e-12 * total))
            break;
        taken[chosen[bestOut]] = false;
        taken[bestIn] = true;
        chosen[bestOut] = bestIn;
        // Summed afresh rather than adjusted by bestChange, so rounding errors do not pile up over
        // the rounds.
        total = cost(chosen);
    }
    return symbolsOf(chosen);
}

std::vector<std::uint8_t> ColorSelection::choose(std::size_t count) const
{
    // Asking for as many beads as there are symbols gives each bead that is nearest to some cell.
    // No choice can cost less than this one, so it is final when it fits into count.
    const std::vector<std::uint8_t> used = mostUsed(symbols.size());
    // Every cell can keep its nearest bead.
    if (used.size() <= count)
        return used;
    const std::vector<std::uint8_t> most = mostUsed(count), first = greedy(count);
    // Swaps keep the number of beads and only lower the cost, so the result is no worse than
    // either start, up to rounding. Equal costs go to the greedy start.
    return improved(cost(first) <= cost(most) ? first : most);
}

} // namespace Quilto
