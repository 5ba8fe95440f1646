/*
 * Turns ellipses into rows of partly covered pixels and cuts the result to a box. addEllipse makes
 * the rows with ensureRows and walks down them once: addCap handles rows where the outline closes,
 * addEdge those it passes through on both sides. Both store through addSpan, which keeps a row
 * sorted by first. Pixels between records have no entry of their own; the running winding count
 * decides whether they are inside. Index i in rows is row firstRow + i, and row(r) checks no
 * range, so ensureRows must come first.
 */
#include "framework/core/CoverageShape.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cmath>

namespace ZARV {

namespace {

float clampCoverage(float c) { return std::min(std::max(c, 0.0f), 1.0f); }

// Both ends count, so a value on a border lies in two rows. An ellipse from 2.0 to 8.0 gets rows 2
// to 7, and row 7 must be seen as holding 8.0 for the walk to end in a bottom cap.
bool rowContains(std::int32_t r, float v) { return static_cast<float>(r) <= v && v <= static_cast<float>(r + 1); }

} // namespace

float CoverageSpan::coverageAt(std::int32_t x) const
{
    // A single pixel would divide by zero below.
    if (first == last)
        return startCoverage;
    // t runs from 1 at first to 0 at last: pixels 2 to 6 with coverage 0.2 to 1.0 give t = 0.75 at
    // x = 3, so 0.25 · 1.0 + 0.75 · 0.2 = 0.4.
    float t = static_cast<float>(last - x) / static_cast<float>(last - first);
    return (1.0f - t) * endCoverage + t * startCoverage;
}

void CoverageShape::ensureRows(float top, float bottom)
{
    const auto a = static_cast<std::int32_t>(std::floor(top));
    const auto b = static_cast<std::int32_t>(std::ceil(bottom));
    if (rows.empty())
        firstRow = a;
    else if (a < firstRow) {
        // Empty rows in front keep the existing records at their row numbers when firstRow moves
        // up.
        rows.insert(rows.begin(), static_cast<std::size_t>(firstRow - a), Row());
        firstRow = a;
    }
    const std::int64_t missing = std::int64_t(b) - std::int64_t(rows.size()) - firstRow;
    if (missing > 0)
        rows.resize(rows.size() + static_cast<std::size_t>(missing));
}

void CoverageShape::addSpan(Row& row, CoverageSpan span)
{
    // Coverage estimates of very small discs can leave [0, 1]; blending must stay a mix.
    span.startCoverage = clampCoverage(span.startCoverage);
    span.endCoverage = clampCoverage(span.endCoverage);
    for (CoverageSpan& existing : row) {
        if (span.last < existing.first)
            break;
        if (existing.last < span.first)
            continue;
        // Neighbouring outline pieces meet in one pixel: it gets the mean of both.
        if (span.first == span.last && existing.first == existing.last) {
            // The windings add up, so a left and a right edge in one pixel, 1 + 1, leave the count
            // even and the pixels after it outside.
            const float c = (existing.coverageAt(span.first) + span.coverageAt(span.first)) / 2.0f;
            existing.startCoverage = c;
            existing.endCoverage = c;
            existing.winding += span.winding;
            return;
        }
        // Wider overlaps are not produced by the ellipse code; both records are kept.
        break;
    }
    auto position = std::upper_bound(row.begin(), row.end(), span.first,
                                     [](std::int32_t first, const CoverageSpan& s) { return first < s.first; });
    row.insert(position, span);
}

float CoverageShape::columnHeight(const Ellipse& e, std::int32_t r, float x)
{
    const float d = (x - e.cx) / e.rx;
    const float q = d * d;
    // For a zero radius d is infinite or NaN; q < 1 is false for both, so the half-height is 0.
    const float hy = q < 1.0f ? e.ry * std::sqrt(1.0f - q) : 0.0f;
    const auto below = static_cast<float>(r + 1);
    // With the centre below the row the upper outline counts, otherwise the lower one. Centre 5, 5
    // with radii 3 gives 3 - (5 - 2.83) = 0.83 in row 2 at x = 6.
    if (e.cy > below)
        return below - (e.cy - hy);
    return (e.cy + hy) - static_cast<float>(r);
}

void CoverageShape::addRun(const Ellipse& e, std::int32_t r, std::int32_t x0, std::int32_t x1)
{
    // A pixel gets the mean of the heights at its two borders. Only the end pixels are computed;
    // coverageAt interpolates those between.
    auto mean = [&](std::int32_t x) {
        return (columnHeight(e, r, static_cast<float>(x)) + columnHeight(e, r, static_cast<float>(x + 1))) * 0.5f;
    };
    const float endCoverage = mean(x1);
    const float startCoverage = x0 < x1 ? mean(x0) : endCoverage;
    addSpan(row(r), {x0, x1, startCoverage, endCoverage, 0});
}

void CoverageShape::addEdge(const Ellipse& e, std::int32_t r, float x1, float x2, bool right)
{
    // x1 and x2 are the crossings of the row's upper and lower border; which lies further left
    // depends on the side and on the half of the ellipse.
    const float lo = x2 > x1 ? x1 : x2;
    const float hi = x2 > x1 ? x2 : x1;
    const auto p0 = static_cast<std::int32_t>(std::floor(lo));
    const auto p1 = static_cast<std::int32_t>(std::ceil(hi)) - 1;
    if (p0 == p1) {
        const auto p = static_cast<float>(p0);
        // The mean distance from the pixel's left border is the area left of the edge: crossings
        // at 7.2 and 7.6 give 0.4, which a right edge covers, while a left edge covers the other
        // 0.6.
        float c = ((x1 - p) + (x2 - p)) * 0.5f;
        if (!right)
            c = 1.0f - c;
        addSpan(row(r), {p0, p0, c, c, 1});
        return;
    }
    float c = columnHeight(e, r, static_cast<float>(p0 + 1)) * std::fabs(static_cast<float>(p0 + 1) - lo) * 0.5f;
    if (right)
        c = 1.0f - c;
    // The winding waits for the record at p1, so one edge changes the count once, after its
    // rightmost pixel.
    addSpan(row(r), {p0, p0, c, c, 0});
    if (p0 + 1 < p1)
        addRun(e, r, p0 + 1, p1 - 1);
    c = columnHeight(e, r, static_cast<float>(p1)) * std::fabs(static_cast<float>(p1) - hi) * 0.5f;
    if (!right)
        c = 1.0f - c;
    addSpan(row(r), {p1, p1, c, c, 1});
}

void CoverageShape::addCap(const Ellipse& e, std::int32_t r, float x1, float x2)
{
    const auto m = static_cast<std::int32_t>(std::floor(e.cx));
    const auto p0 = static_cast<std::int32_t>(std::floor(x1));
    const auto p1 = static_cast<std::int32_t>(std::ceil(x2)) - 1;
    auto height = [&](std::int32_t x) { return columnHeight(e, r, static_cast<float>(x)); };
    if (p0 < m) {
        const float c = height(p0 + 1) * std::fabs(static_cast<float>(p0 + 1) - x1) * 0.5f;
        addSpan(row(r), {p0, p0, c, c, 0});
    }
    if (p0 + 1 < m)
        addRun(e, r, p0 + 1, m - 1);

    // At the centre column the half-height is the full radius.
    const float centre = e.cy > static_cast<float>(r + 1) ? static_cast<float>(r + 1) - (e.cy - e.ry)
                                                          : (e.cy + e.ry) - static_cast<float>(r);
    // If the cap starts or ends inside pixel m, that side is a triangle with height 0 at the
    // crossing. With cx = 5.5, centre = 0.5 and crossings at 5.2 and 5.8, each side adds 0.5 · 0.3
    // · 0.5, together 0.15.
    const float xl = p0 < m ? static_cast<float>(m) : x1;
    const float hl = p0 < m ? height(m) : 0.0f;
    const float xr = m < p1 ? static_cast<float>(m + 1) : x2;
    const float hr = m < p1 ? height(m + 1) : 0.0f;
    const float c = (hl + centre) * (e.cx - xl) * 0.5f + (hr + centre) * (xr - e.cx) * 0.5f;
    addSpan(row(r), {m, m, c, c, 1});

    if (m < p1 - 1)
        addRun(e, r, m + 1, p1 - 1);
    if (m < p1) {
        const float c1 = height(p1) * std::fabs(static_cast<float>(p1) - x2) * 0.5f;
        addSpan(row(r), {p1, p1, c1, c1, 0});
    }
}

void CoverageShape::addEllipse(const Hyperellipsoid<2, float>& ellipse)
{
    const float cx = ellipse.centre[0], cy = ellipse.centre[1];
    const float rx = ellipse.radii[0], ry = ellipse.radii[1];
    // Keeps every row and column number within 32 bits.
    const float limit = 1073741824.0f;
    // Negated as a whole so that NaN, which fails every comparison, is refused too. Zero radii
    // pass.
    if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && rx >= 0.0f && rx < limit && ry >= 0.0f && ry < limit))
        throw UnexpectedValueException("ellipse", "finite centre and radii below 2^30");
    const Ellipse e{cx, cy, rx, ry};
    const float top = cy - ry;
    const float bottom = cy + ry;
    auto halfWidth = [&](std::int32_t y) {
        const float d = (static_cast<float>(y) - cy) / ry;
        const float q = d * d;
        return q < 1.0f ? rx * std::sqrt(1.0f - q) : 0.0f;
    };

    ensureRows(top, bottom);
    const std::int64_t end = std::int64_t(firstRow) + std::int64_t(rows.size());
    auto r = static_cast<std::int32_t>(std::floor(top));
    // Half-widths at the upper and lower border of row r. For centre 5, 5 and radii 3, row 2 has a
    // = 0 and b = 2.24; row 3 takes over 2.24 as a and gets b = 2.83.
    float a = 0.0f;
    float b = halfWidth(r + 1);
    auto remain = [&] { return r < end; };
    auto advance = [&] {
        ++r;
        a = b;
        b = halfWidth(r + 1);
    };
    auto holdsEnd = [&] { return rowContains(r, bottom) || rowContains(r, top); };
    auto edges = [&] {
        addEdge(e, r, cx - a, cx - b, false);
        addEdge(e, r, cx + a, cx + b, true);
    };

    while (remain() && !holdsEnd())
        advance();
    if (!remain())
        return;
    addCap(e, r, cx - b, cx + b);
    advance();
    // A disc whose centre lies in the top cap row has straight edges down to its last row.
    while (remain() && !rowContains(r, cy)) {
        edges();
        advance();
    }
    // The centre row is straight-edged between its boundary widths.
    if (remain() && !holdsEnd()) {
        edges();
        advance();
    }
    while (remain() && !holdsEnd()) {
        edges();
        advance();
    }
    // The outline closes inside this row, so only its upper border, with half-width a, is crossed.
    if (remain())
        addCap(e, r, cx - a, cx + a);
}

void CoverageShape::clip(const Hyperrectangle<2, int>& box)
{
    const std::int32_t x0 = box.origin[0], y0 = box.origin[1];
    const std::int32_t width = box.size[0], height = box.size[1];
    const auto count = [&] { return std::int64_t(rows.size()); };
    // Rows 2 to 8 in a box of rows 4 to 6: below = min(7, 2 + 7 - 4 - 3) = 2, then above = min(5,
    // 4 - 2) = 2 and firstRow becomes 4. The min stops a box beside the shape from erasing more
    // rows than exist.
    const std::int64_t below = std::min(count(), std::int64_t(firstRow) + count() - y0 - height);
    if (below > 0)
        rows.erase(rows.end() - below, rows.end());
    const std::int64_t above = std::min(count(), std::int64_t(y0) - firstRow);
    if (above > 0) {
        rows.erase(rows.begin(), rows.begin() + above);
        firstRow = static_cast<std::int32_t>(firstRow + above);
    }
    // A width of 0 gives hi = x0 - 1, and clipRow then drops every record.
    const auto hi = static_cast<std::int32_t>(std::int64_t(x0) + width - 1);
    for (Row& r : rows)
        clipRow(r, x0, hi);
}

void CoverageShape::clipRow(Row& row, std::int32_t lo, std::int32_t hi)
{
    // Records cut away on the left still decide whether the row starts inside.
    std::int32_t acc = 0;
    bool straddles = false;
    while (!row.empty()) {
        CoverageSpan& span = row.front();
        // With edges of winding 1 at 2 and 12 and lo = 5, the first is dropped and acc = 1, so a
        // full pixel carrying winding 1 is put at 5 and pixels 6 to 11 stay inside.
        if (span.last < lo) {
            acc += span.winding;
            row.erase(row.begin());
            continue;
        }
        if (span.first <= lo) {
            span.winding += acc;
            straddles = true;
        }
        break;
    }
    // Only a shape that reaches into the columns has an inside there.
    if (!straddles && acc % 2 != 0 && !row.empty())
        row.insert(row.begin(), {lo, lo, 1.0f, 1.0f, acc});

    // The same for the right: with edges at 2 and 12 and hi = 9, the second is dropped and a full
    // pixel with its winding is added at 9.
    std::int32_t acc2 = 0;
    for (auto it = row.begin(); it != row.end();) {
        it->first = std::max(it->first, lo);
        it->last = std::min(it->last, hi);
        if (it->last < it->first) {
            acc2 += it->winding;
            it = row.erase(it);
        } else
            ++it;
    }
    if (!row.empty() && acc2 != 0) {
        if (row.back().last < hi)
            row.push_back({hi, hi, 1.0f, 1.0f, acc2});
        else
            row.back().winding += acc2;
    }
}

} // namespace ZARV
