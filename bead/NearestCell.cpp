#include "bead/NearestCell.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

using namespace ZARV;

float squaredDistance(const Point<2, float>& cell, const Point<2, float>& p)
{
    const float dx = cell[0] - p[0], dy = cell[1] - p[1];
    return (dx * dx + 0.0f) + dy * dy;
}

namespace {

// Far from the cells, or in coordinates where floats grow coarse, many cells
// can tie beyond the few looked at nearby; the ordered search or the full
// walk settles those.
bool nearTheCells(const Point<2, float>& p, double xMin, double xMax, double yMin, double yMax)
{
    const double margin = 4.0, limit = 1048576.0;
    return p[0] >= xMin - margin && p[0] <= xMax + margin && p[1] >= yMin - margin && p[1] <= yMax + margin &&
           xMax - xMin < limit && yMax - yMin < limit;
}

std::int64_t clampedRound(double value, std::int64_t lo, std::int64_t hi)
{
    return std::min(std::max(std::int64_t(std::llround(value)), lo), hi);
}

} // namespace

bool nearestInRows(NearestCell& nearest)
{
    const PatternLayer& layer = nearest.layer;
    const bool hex = nearest.type == Hex;
    const std::uint64_t count = layer.symbols.size(), stride = hex ? 2 : 1;
    const std::uint64_t rowBytes = stride * layer.size[0];
    const std::uint64_t rows = (count + rowBytes - 1) / rowBytes;
    const double xStep = hex ? 0.5 : 1.0, yStep = hex ? double(hexRowStep) : 1.0;
    const Point<2, float>& p = nearest.p;
    if (!nearTheCells(p, 0.0, xStep * double(rowBytes - 1), 0.0, yStep * double(rows - 1)))
        return false;
    const std::int64_t row = clampedRound(p[1] / yStep, 0, std::int64_t(rows) - 1);
    for (std::int64_t r = std::max<std::int64_t>(row - 2, 0); r <= std::min<std::int64_t>(row + 2, rows - 1); ++r) {
        const std::uint64_t first = std::uint64_t(r) * rowBytes;
        const std::uint64_t bytes = std::min(rowBytes, count - first);
        // Hex cells sit where column and row have the same parity.
        const std::uint64_t parity = hex ? std::uint64_t(r) % 2 : 0;
        if (bytes <= parity)
            continue;
        const std::int64_t cells = std::int64_t((bytes - 1 - parity) / stride) + 1;
        const std::int64_t k = clampedRound((p[0] / xStep - double(parity)) / double(stride), 0, cells - 1);
        for (std::int64_t c = std::max<std::int64_t>(k - 2, 0); c <= std::min(k + 2, cells - 1); ++c)
            nearest.offer(first + parity + std::uint64_t(c) * stride);
    }
    return true;
}

namespace {

// The walk's answer for square and hex cells anywhere, in logarithmic time.
// Along a row the cells' x grows, and over the rows of one parity their y, so
// each term of the distance, rounded as it is, first falls and then rises:
// the smallest distance lies beside where the point would be inserted, and
// the walk's first cell of that distance at the start of the run of equal
// ones before it. Both are found by bisection; rows are taken by parity
// since hex rows alternate their columns, and a last row cut short alone.
class OrderedRows {
public:
    explicit OrderedRows(NearestCell& nearest)
        : nearest(nearest), hex(nearest.type == Hex), stride(hex ? 2 : 1),
          rowBytes(stride * std::uint64_t(nearest.layer.size[0])), count(nearest.layer.symbols.size()),
          fullRows(count / rowBytes)
    {
    }

    void offerNearest()
    {
        const std::uint64_t families = hex ? 2 : 1;
        for (std::uint64_t parity = 0; parity < families; ++parity)
            if (parity < fullRows)
                offerFamily(parity, (fullRows - parity + families - 1) / families, families);
        // The last row, cut short, has cells at the same places as a full row of its parity.
        const std::uint64_t shortRow = fullRows;
        if (count % rowBytes != 0) {
            const std::uint64_t cells = cellsIn(shortRow);
            if (cells > 0)
                offerFirstEqual(shortRow, nearestColumn(shortRow, cells));
        }
    }

private:
    std::uint64_t parityOf(std::uint64_t row) const { return hex ? row % 2 : 0; }

    std::uint64_t cellsIn(std::uint64_t row) const
    {
        const std::uint64_t first = row * rowBytes, bytes = std::min(rowBytes, count - first), parity = parityOf(row);
        return bytes > parity ? (bytes - 1 - parity) / stride + 1 : 0;
    }

    std::uint64_t index(std::uint64_t row, std::uint64_t k) const
    {
        return row * rowBytes + parityOf(row) + k * stride;
    }

    Point<2, float> position(std::uint64_t row, std::uint64_t k) const
    {
        return cellPosition(nearest.type, nearest.layer.size, std::uint32_t(index(row, k)));
    }

    float distance(std::uint64_t row, std::uint64_t k) const { return squaredDistance(position(row, k), nearest.p); }

    // The first of [0, n) for which below is false, for a below that holds up to some point.
    template <class Below>
    static std::uint64_t bisect(std::uint64_t n, Below below)
    {
        std::uint64_t low = 0, high = n;
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (below(middle))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Of the neighbours around at (n of them in all), the one whose term is
    // smaller, the earlier on a tie.
    template <class Term>
    static std::uint64_t smaller(std::uint64_t at, std::uint64_t n, Term term)
    {
        if (at == n || (at > 0 && !(term(at) < term(at - 1))))
            return at - 1;
        return at;
    }

    // The column of a row whose x term is smallest.
    std::uint64_t nearestColumn(std::uint64_t row, std::uint64_t cells) const
    {
        const float px = nearest.p[0];
        const auto xTerm = [&](std::uint64_t k) {
            const float dx = position(row, k)[0] - px;
            return dx * dx;
        };
        return smaller(bisect(cells, [&](std::uint64_t k) { return position(row, k)[0] < px; }), cells, xTerm);
    }

    // Rows first, first + step, … (rows of them), which all have the columns of the first.
    void offerFamily(std::uint64_t first, std::uint64_t rows, std::uint64_t step)
    {
        const std::uint64_t k = nearestColumn(first, cellsIn(first));
        const auto row = [&](std::uint64_t j) { return first + j * step; };
        const auto rowTerm = [&](std::uint64_t j) { return distance(row(j), k); };
        const float py = nearest.p[1];
        const std::uint64_t j =
            smaller(bisect(rows, [&](std::uint64_t i) { return position(row(i), k)[1] < py; }), rows, rowTerm);
        const float least = rowTerm(j);
        offerFirstEqual(row(bisect(j, [&](std::uint64_t i) { return rowTerm(i) > least; })), k);
    }

    // The first cell of the row, up to column k, as near as column k.
    void offerFirstEqual(std::uint64_t row, std::uint64_t k)
    {
        const float least = distance(row, k);
        nearest.offer(index(row, bisect(k, [&](std::uint64_t i) { return distance(row, i) > least; })));
    }

    NearestCell& nearest;
    const bool hex;
    const std::uint64_t stride, rowBytes, count, fullRows;
};

// The cells of ring q nearest to p by angle, or all of a ring the string ends in.
void offerRing(NearestCell& nearest, std::uint64_t q, double angle)
{
    const std::uint64_t count = nearest.layer.symbols.size();
    if (q == 0) {
        nearest.offer(0);
        return;
    }
    const std::uint64_t start = ringStart(q), n = 6 * q;
    if (start + n > count) {
        for (std::uint64_t i = start; i < count; ++i)
            nearest.offer(i);
        return;
    }
    // Cell j from the angle origin lies at the angle 2π·j / n.
    const std::uint64_t originSlot = start - angleOrigin(q);
    const double turn = angle / (2.0 * pi);
    const std::int64_t slot = std::llround((turn < 0.0 ? turn + 1.0 : turn) * double(n));
    for (std::int64_t s = slot - 1; s <= slot + 1; ++s) {
        const std::uint64_t wrapped = std::uint64_t((s % std::int64_t(n) + std::int64_t(n)) % std::int64_t(n));
        nearest.offer(start + (wrapped + n - originSlot % n) % n);
    }
}

} // namespace

void nearestInOrderedRows(NearestCell& nearest) { OrderedRows(nearest).offerNearest(); }

// Rings are about one unit apart; from the ring at the point's radius outwards
// both ways until no ring can hold a nearer cell.
bool nearestOnRings(NearestCell& nearest)
{
    const std::uint64_t last = circleRing(std::uint32_t(nearest.layer.symbols.size() - 1));
    const double outer = ringRadius(last);
    const Point<2, float>& p = nearest.p;
    if (!nearTheCells(p, -outer, outer, -outer, outer))
        return false;
    const double radius = std::hypot(double(p[0]), double(p[1])), angle = std::atan2(double(p[1]), double(p[0]));
    auto gap = [&](std::uint64_t q) {
        const double ring = ringRadius(q);
        return std::fabs(radius - ring) - 1e-5 * (1.0 + ring);
    };
    const std::int64_t home = clampedRound(radius / double(ringRadius(1)), 0, std::int64_t(last));
    offerRing(nearest, std::uint64_t(home), angle);
    bool inward = home > 0, outward = std::uint64_t(home) < last;
    for (std::int64_t d = 1; inward || outward; ++d) {
        inward = inward && home - d >= 0 && nearest.mayBeat(gap(std::uint64_t(home - d)));
        if (inward)
            offerRing(nearest, std::uint64_t(home - d), angle);
        outward = outward && std::uint64_t(home + d) <= last && nearest.mayBeat(gap(std::uint64_t(home + d)));
        if (outward)
            offerRing(nearest, std::uint64_t(home + d), angle);
    }
    return true;
}

} // namespace Quilto
