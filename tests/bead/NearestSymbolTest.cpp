// The geometric nearest-cell search against the walk over every cell, for
// every pattern type, at points all over and around the layers.
#include "bead/BeadPattern.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Quilto;
using ZARV::Point;
using ZARV::Tuple;

namespace {

// Symbols that differ between cells that are near each other in storage order.
std::string distinctSymbols(std::size_t count)
{
    std::string symbols(count, ' ');
    for (std::size_t i = 0; i < count; ++i)
        symbols[i] = char(1 + (i * 97) % 251);
    return symbols;
}

struct Layer {
    PatternType type;
    unsigned width, height;
    // Strings that do not fit their size are what a file may give (a circle's
    // centre row is not checked, hex rows may have an odd length).
    long extra = 0;
};

BeadPattern makePattern(const Layer& l)
{
    BeadPattern pattern;
    pattern.setType(l.type);
    pattern.addFilledLayer(Tuple<2, unsigned>(l.width, l.height), 'x');
    std::string symbols = distinctSymbols(std::size_t(long(pattern.layer(0).symbols.size()) + l.extra));
    // Keep the gap blanks of hex rows, as files hold them.
    for (std::size_t i = 0; i < symbols.size() && i < pattern.layer(0).symbols.size(); ++i)
        if (pattern.layer(0).symbols[i] == ' ')
            symbols[i] = ' ';
    pattern.clear();
    pattern.addLayer(Tuple<2, unsigned>(l.width, l.height), symbols);
    return pattern;
}

std::vector<Point<2, float>> cellPositions(BeadPattern& pattern)
{
    std::vector<Point<2, float>> positions;
    for (LayerCursor cell = pattern.cursor(0); !cell.atEnd(); cell.next())
        positions.push_back(cell.cellPosition());
    return positions;
}

// A grid over the layer's box and a wide margin, points exactly between
// neighbouring cells (the ties), random points, and points far away.
std::vector<Point<2, float>> probes(BeadPattern& pattern)
{
    const auto bounds = pattern.layerBounds(0);
    std::vector<Point<2, float>> points;
    for (float y = bounds.origin[1] - 6.0f; y <= bounds.origin[1] + bounds.size[1] + 6.0f; y += 0.125f)
        for (float x = bounds.origin[0] - 6.0f; x <= bounds.origin[0] + bounds.size[0] + 6.0f; x += 0.125f)
            points.emplace_back(x, y);
    const std::vector<Point<2, float>> cells = cellPositions(pattern);
    for (std::size_t a = 0; a < cells.size(); ++a)
        for (std::size_t b = a + 1; b < cells.size(); ++b) {
            const float dx = cells[a][0] - cells[b][0], dy = cells[a][1] - cells[b][1];
            if (dx * dx + dy * dy < 4.0f)
                points.emplace_back((cells[a][0] + cells[b][0]) * 0.5f, (cells[a][1] + cells[b][1]) * 0.5f);
        }
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-8.0f, 8.0f);
    for (int i = 0; i < 2000; ++i)
        points.emplace_back(bounds.origin[0] + bounds.size[0] * 0.5f + (bounds.size[0] + 2.0f) * spread(random) / 8.0f,
                            bounds.origin[1] + bounds.size[1] * 0.5f + (bounds.size[1] + 2.0f) * spread(random) / 8.0f);
    const float inf = std::numeric_limits<float>::infinity();
    for (const Point<2, float>& far :
         {Point<2, float>(-1e6f, 3.0f), Point<2, float>(2.5f, 4e9f), Point<2, float>(1e20f, -1e20f),
          Point<2, float>(inf, 0.0f), Point<2, float>(std::nanf(""), 1.0f)})
        points.push_back(far);
    return points;
}

} // namespace

TEST(NearestSymbol, AgreesWithTheWalkOverEveryCell)
{
    std::vector<Layer> layers;
    for (PatternType type : {Square, Hex, Circle})
        for (unsigned size : {0u, 1u, 2u, 3u, 5u, 8u, 13u})
            layers.push_back({type, size, type == Circle ? size : size + 2});
    // Rows cut short or running on, and circles whose rings are shifted or end part of the way round.
    layers.push_back({Square, 4, 3, -2});
    layers.push_back({Square, 3, 3, 4});
    layers.push_back({Hex, 3, 4, -1});
    layers.push_back({Hex, 3, 4, -6});
    layers.push_back({Hex, 4, 2, 9});
    layers.push_back({Circle, 4, 4, 3});
    layers.push_back({Circle, 4, 4, -5});
    layers.push_back({Circle, 3, 3, 20});
    for (const Layer& l : layers) {
        BeadPattern pattern = makePattern(l);
        int mismatches = 0;
        for (const Point<2, float>& p : probes(pattern)) {
            const char fast = pattern.nearestSymbol(0, p), walked = pattern.walkNearestSymbol(0, p);
            if (fast != walked && ++mismatches <= 5)
                ADD_FAILURE() << patternTypeNames[l.type] << " " << l.width << " x " << l.height << " extra " << l.extra
                              << " at (" << p[0] << ", " << p[1] << "): " << int(fast) << " instead of " << int(walked);
        }
    }
}

TEST(NearestSymbol, CellsWithoutAPositionFailAsInTheWalk)
{
    BeadPattern noColumns;
    noColumns.addLayer(Tuple<2, unsigned>(0, 2), "ab");
    EXPECT_THROW(noColumns.nearestSymbol(0, Point<2, float>(0.0f, 0.0f)), ZARV::UnexpectedValueException);
    BeadPattern noType;
    noType.setType(PatternType(3));
    noType.addLayer(Tuple<2, unsigned>(2, 1), "ab");
    EXPECT_THROW(noType.nearestSymbol(0, Point<2, float>(0.0f, 0.0f)), ZARV::SupportException);
}

TEST(NearestSymbol, LayersLongerThanAMillionCellsAgreeWithTheWalk)
{
    const unsigned long_ = (1u << 20) + 3;
    const std::vector<Layer> layers = {
        {Square, 1, long_}, {Square, long_, 1}, {Hex, 2, long_, -1}, {Square, 3, long_ / 2, -2}, {Hex, long_ / 2, 2}};
    std::mt19937 random(11);
    for (const Layer& l : layers) {
        BeadPattern pattern = makePattern(l);
        const auto bounds = pattern.layerBounds(0);
        std::vector<Point<2, float>> points;
        std::uniform_real_distribution<float> along(-3.0f, 3.0f);
        for (int i = 0; i < 20; ++i) {
            // Anywhere on the layer, on the half steps where neighbours tie, and off its ends.
            const float u = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            points.emplace_back(bounds.origin[0] + u * bounds.size[0] + along(random),
                                bounds.origin[1] + (1.0f - u) * bounds.size[1] + along(random));
            points.emplace_back(std::floor(points.back()[0]) + 0.5f, std::floor(points.back()[1]) + 0.5f);
        }
        points.emplace_back(bounds.origin[0] + bounds.size[0] + 7.25f, bounds.origin[1] + bounds.size[1] + 9.0f);
        points.emplace_back(-40.0f, -3e7f);
        for (const Point<2, float>& p : points)
            ASSERT_EQ(int(pattern.nearestSymbol(0, p)), int(pattern.walkNearestSymbol(0, p)))
                << patternTypeNames[l.type] << " " << l.width << " x " << l.height << " at (" << p[0] << ", " << p[1]
                << ")";
    }
}
