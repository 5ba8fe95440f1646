#include "app/picture/SharpSampler.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

using ZARV::Point;
using ZARV::Signal;
using ZARV::Tuple;
using ZARV::Vector;

namespace {

// The picture's first pixel edge on an axis: the picture centred in the
// board box, then moved to the nearest cell edge at or before it, so that
// pixel and square cell edges meet. The tolerance keeps a picture that
// exactly fills the box from rounding one cell away.
double snappedEdge(double boxOrigin, double boxSize, double extent)
{
    const double centred = boxOrigin + (boxSize - extent) / 2.0;
    return std::floor(centred + 0.5 + 1e-6) - 0.5;
}

} // namespace

SharpSampler::SharpSampler(const Signal<3, unsigned char>& picture, const BeadPattern& pattern,
                           Transparency transparent)
    : picture(picture), transparent(std::move(transparent)), width(picture.dimensions()[1]),
      height(picture.dimensions()[2]), board(pattern.layer(0).size)
{
    // The board box spans the pitch squares of the outermost cells.
    const ZARV::Hyperrectangle<2, float> bounds = pattern.layerBounds(0);
    const double boxOrigin[2] = {double(bounds.origin[0]) - 0.5, double(bounds.origin[1]) - 0.5};
    const double boxSize[2] = {double(bounds.size[0]) + 1.0, double(bounds.size[1]) + 1.0};
    const double extent[2] = {double(width), double(height)};
    for (unsigned d = 0; d < 2; ++d)
        if (boxSize[d] > 0.0)
            scale = std::max(scale, extent[d] / boxSize[d]);
    left = snappedEdge(boxOrigin[0], boxSize[0], extent[0] / scale);
    top = snappedEdge(boxOrigin[1], boxSize[1], extent[1] / scale);
}

double SharpSampler::sum(const Point<2, float>& centre, bool skipTransparent, double total[3]) const
{
    // Pixel space: x to the right, y downwards from the picture's top row,
    // as pattern rows run.
    const double x0 = (double(centre[0]) - 0.5 - left) * scale, y0 = (double(centre[1]) - 0.5 - top) * scale;
    const double x1 = x0 + scale, y1 = y0 + scale;
    const unsigned firstX = unsigned(std::clamp(std::floor(x0), 0.0, double(width)));
    const unsigned lastX = unsigned(std::clamp(std::ceil(x1), 0.0, double(width)));
    const unsigned firstY = unsigned(std::clamp(std::floor(y0), 0.0, double(height)));
    const unsigned lastY = unsigned(std::clamp(std::ceil(y1), 0.0, double(height)));
    double weight = 0.0;
    total[0] = total[1] = total[2] = 0.0;
    for (unsigned y = firstY; y < lastY; ++y) {
        const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
        for (unsigned x = firstX; x < lastX; ++x) {
            const double w = wy * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
            const unsigned char* pixel = &picture.at(Tuple<3, unsigned>(0, x, height - 1 - y));
            if (w <= 0.0 || (skipTransparent && transparent(pixel)))
                continue;
            for (unsigned c = 0; c < 3; ++c)
                total[c] += w * pixel[c];
            weight += w;
        }
    }
    return weight;
}

namespace {

Vector<3, unsigned char> meanColor(const double total[3], double weight)
{
    Vector<3, unsigned char> color;
    for (unsigned c = 0; c < 3; ++c)
        color[c] = static_cast<unsigned char>(std::clamp(std::floor(total[c] / weight + 0.5), 0.0, 255.0));
    return color;
}

} // namespace

bool SharpSampler::cellColor(const Point<2, float>& centre, Vector<3, unsigned char>& color) const
{
    double total[3];
    const double opaque = sum(centre, true, total);
    // A tie between opaque and empty area keeps the bead.
    if (opaque < scale * scale / 2.0)
        return false;
    color = meanColor(total, opaque);
    return true;
}

Signal<3, unsigned char> SharpSampler::coveredCells(Tuple<2, unsigned>& first) const
{
    // Cell i's centre lies on the picture when left <= i < left + extent.
    unsigned from[2], to[2];
    const double edge[2] = {left, top}, extent[2] = {width / scale, height / scale};
    for (unsigned d = 0; d < 2; ++d) {
        from[d] = unsigned(std::clamp(std::ceil(edge[d]), 0.0, double(board[d])));
        to[d] = unsigned(std::clamp(std::ceil(edge[d] + extent[d]), double(from[d]), double(board[d])));
        first[d] = from[d];
    }
    const unsigned columns = to[0] - from[0], rows = to[1] - from[1];
    Signal<3, unsigned char> cells(Tuple<3, unsigned>(3, columns, rows));
    double total[3];
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned column = 0; column < columns; ++column) {
            const double weight = sum(Point<2, float>(float(from[0] + column), float(from[1] + row)), false, total);
            const Vector<3, unsigned char> color = weight > 0.0 ? meanColor(total, weight) : Vector<3, unsigned char>();
            for (unsigned c = 0; c < 3; ++c)
                cells.at(Tuple<3, unsigned>(c, column, rows - 1 - row)) = color[c];
        }
    return cells;
}

void SharpSampler::placeOnBoard(BeadPattern& pattern, const Tuple<2, unsigned>& first) const
{
    const PatternLayer part = pattern.layer(0);
    pattern.clear();
    pattern.addFilledLayer(board, '.');
    pattern.placeSquare(0, part, first);
    Vector<3, unsigned char> unused;
    for (LayerCursor cell = pattern.cursor(0); !cell.atEnd(); cell.next())
        if (!cellColor(cell.cellPosition(), unused))
            cell.symbol() = '.';
}

} // namespace Quilto
