#pragma once

#include "framework/core/Hyperellipsoid.h"
#include "framework/core/Hyperrectangle.h"

#include <cstdint>
#include <vector>

namespace ZARV {

// The pixels of one row that an outline crosses, with their covered fractions.
struct CoverageSpan {
    std::int32_t first;
    std::int32_t last;
    float startCoverage;
    float endCoverage;
    // Added to the running winding count after this record's pixels.
    std::int32_t winding;

    // Interpolated linearly from startCoverage at first to endCoverage at last.
    float coverageAt(std::int32_t x) const;
};

// An anti-aliased area as rows of coverage records; the inside lies where the
// running winding count is odd.
class CoverageShape {
public:
    using Row = std::vector<CoverageSpan>;

    // Rows from the one holding top to the one holding bottom exist afterwards.
    void ensureRows(float top, float bottom);
    // Inserts by first; a record sharing one pixel with an existing one is merged into it.
    static void addSpan(Row& row, CoverageSpan span);
    void addEllipse(const Hyperellipsoid<2, float>& ellipse);
    // Keeps only what lies in the box.
    void clip(const Hyperrectangle<2, int>& box);
    // Keeps the columns lo to hi, keeping the row's inside filled where edges were cut away.
    static void clipRow(Row& row, std::int32_t lo, std::int32_t hi);

    std::vector<Row> rows;
    std::int32_t firstRow = 0;

private:
    struct Ellipse {
        float cx, cy, rx, ry;
    };

    // The ellipse's height inside row r at column x.
    static float columnHeight(const Ellipse& e, std::int32_t r, float x);
    Row& row(std::int32_t r) { return rows[static_cast<std::size_t>(r - firstRow)]; }
    void addRun(const Ellipse& e, std::int32_t r, std::int32_t x0, std::int32_t x1);
    void addEdge(const Ellipse& e, std::int32_t r, float x1, float x2, bool right);
    void addCap(const Ellipse& e, std::int32_t r, float x1, float x2);
};

} // namespace ZARV
