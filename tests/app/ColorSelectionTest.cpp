// Choosing a few beads for the colours of a pattern's cells.
#include "app/picture/ColorSelection.h"
#include "app/commands/QuiltoSubcommand.h"
#include "tests/support/PhotoLikePictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

using namespace Quilto;
using ZARV::Color;

namespace {

struct NamedDistance {
    const char* name;
    ZARV::ColorDistance distance;
};

// The palette is a parameter because the perceptual distance is built from its defined colours, so
// another palette needs a new list. The names serve only the failure messages.
std::vector<NamedDistance> distances(const Palette& beads)
{
    return {{"rgb", ZARV::rgbDistance},
            {"hsv", ZARV::hsvDistance(ZARV::Vector<3, float>(1.0f, 0.5f, 2.0f))},
            {"perceptual", ZARV::ciede2000Distance(beads.definedColors())}};
}

ColorHistogram histogramOf(const QuiltoTest::PhotoLikePicture& picture)
{
    ColorHistogram histogram;
    // Pixels are three consecutive bytes without row padding. A buffer size that is no multiple of
    // three would make the last add read past the end.
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3)
        histogram.add(&picture.rgb[i]);
    return histogram;
}

// Every 7th bead of a range, so that the few are still spread over its colours.
Palette someBeads(const std::string& name, unsigned step, unsigned count)
{
    Palette all, few;
    // ASSERT_TRUE cannot be used in a function that returns a value. If loading fails this one
    // goes on, and the caller's check of the symbol count stops the test.
    EXPECT_TRUE(QuiltoSubcommand::loadPalette(name, all));
    const std::vector<std::uint8_t> symbols = all.definedSymbols();
    // With step 7 and count 12 the indices are 0, 7 and so on up to 77, so the range needs at
    // least 78 symbols. A shorter one yields fewer beads instead of an access out of bounds.
    for (unsigned i = 0; i < count && i * step < symbols.size(); ++i)
        few.set(symbols[i * step], all.colorOf(symbols[i * step]));
    return few;
}

// The sum over the cells of the distance to their nearest bead of chosen,
// computed here without the class.
double costOf(const std::vector<ColorHistogram::Entry>& cells, const Palette& beads,
              const std::vector<std::uint8_t>& chosen, const ZARV::ColorDistance& distance)
{
    double total = 0.0;
    for (const ColorHistogram::Entry& cell : cells) {
        // Starting from infinity makes an empty choice infinitely expensive instead of letting it
        // look like a perfect match.
        double nearest = std::numeric_limits<double>::infinity();
        for (std::uint8_t symbol : chosen)
            nearest = std::min(nearest, double(distance(beads.colorOf(symbol), cell.color)));
        total += cell.weight * nearest;
    }
    return total;
}

// The least cost of any count of the beads, by trying every subset.
double exhaustiveBest(const std::vector<ColorHistogram::Entry>& cells, const Palette& beads, std::size_t count,
                      const ZARV::ColorDistance& distance)
{
    const std::vector<std::uint8_t> symbols = beads.definedSymbols();
    // Distances once per cell and bead, then every subset from them.
    std::vector<std::vector<double>> table(cells.size());
    // Columns follow the order of symbols, so an index b in the walk below means the same bead in
    // both.
    for (std::size_t c = 0; c < cells.size(); ++c)
        for (std::uint8_t symbol : symbols)
            table[c].push_back(distance(beads.colorOf(symbol), cells[c].color));
    double best = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> subset;
    const std::function<void(std::size_t)> walk = [&](std::size_t from) {
        // Smaller subsets need no trial, since adding a bead cannot raise any cell's nearest
        // distance. With fewer beads than count no subset gets here and the result stays infinite.
        if (subset.size() == count) {
            double total = 0.0;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                double nearest = std::numeric_limits<double>::infinity();
                for (std::size_t b : subset)
                    nearest = std::min(nearest, table[c][b]);
                total += cells[c].weight * nearest;
            }
            best = std::min(best, total);
            return;
        }
        // Indices only ascend, so a set is tried once: {0, 1} but not {1, 0} again. For 12 beads
        // and a count of 5 that makes 792 subsets, which is why the caller keeps its palette
        // small.
        for (std::size_t b = from; b < symbols.size(); ++b) {
            subset.push_back(b);
            walk(b + 1);
            subset.pop_back();
        }
    };
    walk(0);
    return best;
}

TEST(ColorSelection, WithinFivePercentOfTheBestSubset)
{
    const Palette beads = someBeads("brands/hama-midi.txt", 7, 12);
    ASSERT_EQ(beads.definedSymbols().size(), 12u);
    for (const QuiltoTest::PhotoLikePicture& picture : QuiltoTest::photoLikePictures()) {
        const std::vector<ColorHistogram::Entry> cells = histogramOf(picture).entries(8192);
        for (const NamedDistance& d : distances(beads)) {
            const ColorSelection selection(cells, beads, d.distance);
            for (std::size_t count : {1u, 2u, 3u, 5u}) {
                const std::vector<std::uint8_t> chosen = selection.choose(count);
                EXPECT_LE(chosen.size(), count);
                for (std::uint8_t symbol : chosen)
                    EXPECT_FALSE(beads.isFree(symbol));
                const double cost = costOf(cells, beads, chosen, d.distance);
                // The tolerance scales with the cost, because the two sums may round differently.
                EXPECT_NEAR(selection.cost(chosen), cost, 1e-9 * cost);
                const double best = exhaustiveBest(cells, beads, count, d.distance);
                EXPECT_LE(cost, best * 1.05) << picture.name << " " << d.name << " " << count;
                // A second bound: the choice must also be no worse than simply taking the most
                // used beads. The tiny factor only absorbs rounding.
                EXPECT_LE(cost, costOf(cells, beads, selection.mostUsed(count), d.distance) * (1 + 1e-12))
                    << picture.name << " " << d.name << " " << count;
            }
        }
    }
}

TEST(ColorSelection, SwapsFindWhatGreedyMisses)
{
    // Two colours and a bead between them, which alone suits both best: greedy
    // starts with it and keeps it, the swaps replace it.
    Palette beads;
    beads.set('a', Color(0.0f, 0.0f, 0.0f));
    beads.set('m', Color(0.2f, 0.0f, 0.0f));
    beads.set('b', Color(0.4f, 0.0f, 0.0f));
    const std::vector<ColorHistogram::Entry> cells = {{Color(0.0f, 0.0f, 0.0f), 1.0}, {Color(0.4f, 0.0f, 0.0f), 1.0}};
    const ColorSelection selection(cells, beads, ZARV::rgbDistance);
    // The braces make a list of one symbol; round brackets would make a vector of 109 zeros, the
    // value of 'm'.
    EXPECT_EQ(selection.greedy(1), std::vector<std::uint8_t>{'m'});
    const std::vector<std::uint8_t> greedy = selection.greedy(2);
    // With m kept, the second bead can match only one of the colours. The other stays 0.2 of red
    // away from m, so the cost cannot reach zero.
    EXPECT_GT(costOf(cells, beads, greedy, ZARV::rgbDistance), 0.01);
    // Vector comparison is sensitive to order, so the result has to come as a before b. The outer
    // parentheses keep the macro from splitting its arguments at the comma in the braces.
    EXPECT_EQ(selection.improved(greedy), (std::vector<std::uint8_t>{'a', 'b'}));
    EXPECT_EQ(selection.choose(2), (std::vector<std::uint8_t>{'a', 'b'}));
    EXPECT_EQ(selection.choose(1), std::vector<std::uint8_t>{'m'});
}

TEST(ColorHistogram, KeepsExactColoursOrMergesThemIntoTheirMean)
{
    ColorHistogram histogram;
    EXPECT_TRUE(histogram.empty());
    // More distinct colours than the sparse table holds, some of them twice.
    std::map<std::uint32_t, double> added;
    std::uint32_t seed = 7;
    for (unsigned i = 0; i < 90000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The fixed seed and the unsigned wraparound give the same colours in every run. The
        // lowest byte is left out because the low bits of such a generator repeat quickly.
        const unsigned char rgb[3] = {std::uint8_t(seed >> 8), std::uint8_t(seed >> 16), std::uint8_t(seed >> 24)};
        histogram.add(rgb);
        // Red sits in the highest byte, so the map runs by red, then green, then blue, which is
        // the order the entries must have in the loop below.
        added[std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]] += 1.0;
    }
    EXPECT_FALSE(histogram.empty());

    // There are 1 << 24 possible colours of three bytes, so this limit never forces a merge.
    const std::vector<ColorHistogram::Entry> exact = histogram.entries(1u << 24);
    ASSERT_EQ(exact.size(), added.size());
    auto expected = added.begin();
    for (const ColorHistogram::Entry& entry : exact) {
        const std::uint32_t key = expected->first;
        EXPECT_EQ(entry.color.red(), float(key >> 16) / 255.0f);
        EXPECT_EQ(entry.color.green(), float(key >> 8 & 0xFF) / 255.0f);
        EXPECT_EQ(entry.color.blue(), float(key & 0xFF) / 255.0f);
        EXPECT_EQ(entry.weight, expected->second);
        ++expected;
    }

    for (std::size_t most : {4096u, 100u, 1u}) {
        const std::vector<ColorHistogram::Entry> merged = histogram.entries(most);
        EXPECT_LE(merged.size(), most);
        // Dropping one bit fewer would have left too many.
        EXPECT_GT(merged.size() * 8, std::min<std::size_t>(most, 8)) << most;
        double weight = 0.0, red = 0.0;
        for (const ColorHistogram::Entry& entry : merged) {
            weight += entry.weight;
            // Merging into the weighted mean keeps this sum: reds of 10 and 20 with weight 1 each
            // become 15 with weight 2, and both ways give 30.
            red += entry.weight * entry.color.red();
        }
        double addedRed = 0.0;
        for (const auto& [key, count] : added)
            addedRed += count * double(key >> 16) / 255.0;
        // Whole counts of this size are exact in a double, so the weight must match exactly. The
        // red sum gets a tolerance because the merged means are rounded.
        EXPECT_EQ(weight, 90000.0);
        EXPECT_NEAR(red, addedRed, 1e-3) << most;
    }
}

} // namespace
