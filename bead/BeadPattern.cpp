#include "bead/BeadPattern.h"

#include "bead/LineReader.h"

#include "framework/core/Exception.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/Excerpt.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace Quilto {

using namespace ZARV;

const char* const patternTypeNames[patternTypeCount] = {"square", "hex", "circle"};

PatternType typeFromName(const std::string& text)
{
    std::uint32_t type = 0;
    while (type < patternTypeCount && text != patternTypeNames[type])
        ++type;
    return PatternType(type);
}

namespace {

const double pi = 3.14159265358979323846;
const float twoPiSingle = 6.2831855f;
// Distance between hex rows.
const float hexRowStep = float(std::sqrt(3.0) / 2.0);

bool isHexGap(const Tuple<2, unsigned>& size, std::uint32_t index)
{
    const std::uint64_t row = 2ull * size[0];
    return (index % row) % 2 != (index / row) % 2;
}

// Circle layers: ring q holds 6q cells around the centre, from index 3q(q - 1) + 1 on.
std::uint64_t circleRing(std::uint32_t index)
{
    if (index == 0)
        return 0;
    const double ringBelow = std::floor(std::max(0.0, std::sqrt(2.0 * double((index - 1) / 6) + 0.25) - 0.5));
    return std::uint64_t(ringBelow) + 1;
}

std::uint64_t ringStart(std::uint64_t q) { return 3 * q * (q - 1) + 1; }

// Where the previous ring starts, so the first cell of a ring from the
// second on does not sit at angle 0.
std::uint64_t angleOrigin(std::uint64_t q) { return q <= 1 ? 1 : ringStart(q - 1); }

float ringRadius(std::uint64_t q) { return float(6 * q) / twoPiSingle; }

Point<2, float> circlePosition(std::uint32_t index)
{
    if (index == 0)
        return Point<2, float>(0.0f, 0.0f);
    const std::uint64_t q = circleRing(index);
    const std::uint64_t n = 6 * q;
    const std::uint64_t j = index - angleOrigin(q);
    double angle = 2.0 * pi * double(float(j) / float(n));
    angle -= 2.0 * pi * std::floor((angle + pi) / (2.0 * pi));
    const float radius = ringRadius(q);
    return Point<2, float>(float(std::cos(angle)) * radius, float(std::sin(angle)) * radius);
}

// Layer strings are indexed with 32 bits; factors stay below 2^33, so the
// product itself cannot wrap.
std::uint64_t limitedProduct(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t product = a * b;
    if (product > 0xFFFFFFFFull)
        throw SpaceException<std::uint64_t>(product, 0xFFFFFFFFull);
    return product;
}

} // namespace

Point<2, float> cellPosition(PatternType type, const Tuple<2, unsigned>& size, std::uint32_t index)
{
    // Only a layer built from inconsistent data has rows without columns.
    if ((type == Square || type == Hex) && size[0] == 0)
        throw UnexpectedValueException("A layer of width 0", "a layer with cells");
    switch (type) {
    case Square: return Point<2, float>(float(index % size[0]), float(index / size[0]));
    case Hex: {
        const std::uint64_t row = 2ull * size[0];
        return Point<2, float>(0.5f * float(index % row), hexRowStep * float(index / row));
    }
    case Circle: return circlePosition(index);
    }
    throw SupportException("Pattern style not supported. ");
}

bool LayerCursor::atEnd() const { return index >= symbols.size(); }

char& LayerCursor::symbol()
{
    if (atEnd())
        throw IteratorException();
    return symbols[index];
}

void LayerCursor::next()
{
    ++index;
    if (type == Hex && size[0] != 0)
        while (!atEnd() && isHexGap(size, index))
            ++index;
}

void BeadPattern::setType(PatternType type)
{
    patternType = type;
    layers.clear();
}

void BeadPattern::checkIndex(std::uint32_t i) const
{
    if (i >= layers.size())
        throw std::out_of_range("invalid vector subscript");
}

PatternLayer& BeadPattern::layer(std::uint32_t i)
{
    checkIndex(i);
    return layers[i];
}

const PatternLayer& BeadPattern::layer(std::uint32_t i) const
{
    checkIndex(i);
    return layers[i];
}

std::uint32_t BeadPattern::addLayer(const Tuple<2, unsigned>& size, std::string symbols)
{
    layers.push_back(PatternLayer{std::move(symbols), size});
    return std::uint32_t(layers.size() - 1);
}

std::uint32_t BeadPattern::addFilledLayer(const Tuple<2, unsigned>& size, char symbol)
{
    const std::uint64_t w = size[0], h = size[1];
    std::string symbols;
    if (w * h != 0) {
        switch (patternType) {
        case Square: symbols.assign(limitedProduct(w, h), symbol); break;
        case Hex:
            symbols.assign(limitedProduct(2, limitedProduct(w, h)), ' ');
            for (std::uint64_t i = 0; i < symbols.size(); ++i)
                if (!isHexGap(size, std::uint32_t(i)))
                    symbols[i] = symbol;
            break;
        case Circle: symbols.assign(limitedProduct(1, 1 + limitedProduct(3, limitedProduct(w, w - 1))), symbol); break;
        }
    }
    return addLayer(size, std::move(symbols));
}

LayerCursor BeadPattern::cursor(std::uint32_t i)
{
    PatternLayer& l = layer(i);
    return LayerCursor(l.symbols, patternType, l.size);
}

Hyperrectangle<2, float> BeadPattern::layerBounds(std::uint32_t i) const
{
    const Tuple<2, unsigned>& size = layer(i).size;
    const float w = float(size[0]), h = float(size[1]);
    switch (patternType) {
    case Square: return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f), Tuple<2, float>(w - 1.0f, h - 1.0f));
    case Hex:
        return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f),
                                        Tuple<2, float>((w + 0.5f) - 1.0f, hexRowStep * (h - 1.0f)));
    case Circle: {
        const float n = size[0] >= 2 ? float(6ull * (size[0] - 1)) : 1.0f;
        const float radius = n / twoPiSingle;
        return Hyperrectangle<2, float>(Point<2, float>(-radius, -radius),
                                        Tuple<2, float>(2.0f * radius, 2.0f * radius));
    }
    }
    return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f), Tuple<2, float>(0.0f, 0.0f));
}

namespace {

float squaredDistance(const Point<2, float>& cell, const Point<2, float>& p)
{
    const float dx = cell[0] - p[0], dy = cell[1] - p[1];
    return (dx * dx + 0.0f) + dy * dy;
}

// The cell nearest to p among those offered, under the rule of the walk over
// all cells: a smaller distance wins, an equal one goes to the earlier cell.
class NearestCell {
public:
    NearestCell(PatternType type, const PatternLayer& layer, const Point<2, float>& p) : type(type), layer(layer), p(p)
    {
    }

    void offer(std::uint64_t index)
    {
        const float d = squaredDistance(cellPosition(type, layer.size, std::uint32_t(index)), p);
        if (!found || d < distance || (d == distance && index < best)) {
            found = true;
            distance = d;
            best = index;
        }
    }

    // Whether a cell at least gap away could still win; the slack covers rounding.
    bool mayBeat(double gap) const { return !found || gap <= 0.0 || gap * gap <= double(distance) * 1.00001; }

    char symbol() const { return layer.symbols[best]; }

    const PatternType type;
    const PatternLayer& layer;
    const Point<2, float> p;

private:
    bool found = false;
    float distance = 0.0f;
    std::uint64_t best = 0;
};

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

// Square and hex cells lie in rows; the winner is within two rows and two
// cells of the point's own, also beside a last row that is only partly filled.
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

} // namespace

char BeadPattern::nearestSymbol(std::uint32_t i, const Point<2, float>& p) const
{
    const PatternLayer& l = layer(i);
    NearestCell nearest(patternType, l, p);
    const bool rows = (patternType == Square || patternType == Hex) && l.size[0] != 0;
    if (l.symbols.empty())
        return walkNearestSymbol(i, p);
    if (rows) {
        // Every distance to a point off the number line compares false: the walk keeps its first cell.
        if (std::isnan(p[0]) || std::isnan(p[1]))
            return l.symbols[0];
        if (!nearestInRows(nearest))
            OrderedRows(nearest).offerNearest();
        return nearest.symbol();
    }
    if (patternType == Circle && nearestOnRings(nearest))
        return nearest.symbol();
    return walkNearestSymbol(i, p);
}

char BeadPattern::walkNearestSymbol(std::uint32_t i, const Point<2, float>& p) const
{
    const PatternLayer& l = layer(i);
    // The cursor only reads here.
    LayerCursor cell(const_cast<std::string&>(l.symbols), patternType, l.size);
    char best = 0;
    float bestDistance = 0.0f;
    for (bool first = true; !cell.atEnd(); cell.next(), first = false) {
        const float distance = squaredDistance(cell.cellPosition(), p);
        if (first || distance < bestDistance) {
            best = cell.symbol();
            bestDistance = distance;
        }
    }
    return best;
}

void BeadPattern::layerToSignal(std::uint32_t i, Signal<2, char>& signal) const
{
    const PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    // A layer built from an arbitrary string may not fill its size.
    if (std::uint64_t(l.size[0]) * l.size[1] != l.symbols.size())
        throw SignalSizeException();
    signal.resize(l.size, false);
    std::copy(l.symbols.begin(), l.symbols.end(), signal.data());
}

void BeadPattern::signalToLayer(std::uint32_t i, const Signal<2, char>& signal)
{
    PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    l.size = signal.dimensions();
    l.symbols.assign(signal.data(), signal.data() + signal.count());
}

void BeadPattern::placeSquare(std::uint32_t i, const PatternLayer& part, const Tuple<2, unsigned>& at)
{
    PatternLayer& l = layer(i);
    if (patternType != Square)
        throw SupportException("layer content access for non-square pattern");
    for (unsigned d = 0; d < 2; ++d)
        if (std::uint64_t(at[d]) + part.size[d] > l.size[d])
            throw SpaceException<std::uint64_t>(std::uint64_t(at[d]) + part.size[d], l.size[d]);
    if (std::uint64_t(part.size[0]) * part.size[1] != part.symbols.size() ||
        std::uint64_t(l.size[0]) * l.size[1] != l.symbols.size())
        throw SignalSizeException();
    for (unsigned row = 0; row < part.size[1]; ++row)
        std::copy_n(part.symbols.begin() + std::size_t(row) * part.size[0], part.size[0],
                    l.symbols.begin() + (std::size_t(at[1]) + row) * l.size[0] + at[0]);
}

namespace {

bool refused(const std::string& source, std::uint32_t lineNumber, const std::string& problem, std::string* message)
{
    const std::string text = source + ", line " + std::to_string(lineNumber) + ": " + problem;
    if (message)
        *message = text;
    else
        std::cerr << text << std::endl;
    return false;
}

std::string typeList()
{
    std::string list;
    for (std::uint32_t type = 0; type < patternTypeCount; ++type)
        list += std::string(type == 0 ? "" : type + 1 == patternTypeCount ? " or " : ", ") + patternTypeNames[type];
    return list;
}

// Hex cells sit where the byte's position and the row have the same parity;
// quilto writes blanks between them.
std::string hexRowProblem(const std::string& line, std::uint32_t row)
{
    if (line.size() % 2 != 0)
        return "Expected an even number of bytes in a hex row, a cell and a blank for each peg. ";
    for (std::size_t i = (row + 1) % 2; i < line.size(); i += 2)
        if (line[i] != ' ')
            return "Expected a blank at byte " + std::to_string(i + 1) +
                   " of this hex row: blanks sit between the cells, and odd rows start with one. ";
    return "";
}

// Counts the line's well-formed UTF-8 characters of more than one byte, and
// whether it also holds bytes from 128 up that are none.
std::size_t utf8Characters(const std::string& line, bool& otherHighBytes)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t length = std::uint8_t(line[i]) < 0x80 ? 1 : Text::utf8Length(line.substr(i, 4));
        characters += length > 1;
        otherHighBytes = otherHighBytes || (length == 1 && std::uint8_t(line[i]) >= 0x80);
        i += length;
    }
    return characters;
}

const char* const utf8Cells =
    "The cells are UTF-8 characters, some of more than one byte, where a cell is one "
    "byte: save the pattern in Latin-1 (ISO 8859-1), as quilto writes it. ";

} // namespace

bool readPattern(ReadStream& stream, BeadPattern& pattern, const std::string& source, std::string* problem)
{
    pattern.clear();
    LineReader lines(stream);
    std::string line, buffer;
    std::uint32_t rows = 0, length = 0, lineNumber = 0, utf8Line = 0;
    bool otherHighBytes = false;
    const auto finishLayer = [&] {
        Tuple<2, unsigned> size(length, rows);
        if (pattern.type() == Hex)
            size = Tuple<2, unsigned>(length / 2, rows);
        else if (pattern.type() == Circle)
            size = Tuple<2, unsigned>(rows, rows);
        pattern.addLayer(size, std::move(buffer));
        buffer.clear();
        rows = 0;
        length = 0;
    };
    // A row that does not fit may do so for UTF-8 characters in it or before, which are then the reason given.
    const auto refuseRow = [&](const std::string& rowProblem) {
        bool other = false;
        const bool utf8 = utf8Line != 0 || utf8Characters(line, other) > 0;
        return refused(source, lineNumber, utf8 ? utf8Cells : rowProblem, problem);
    };
    while (lines.next(line)) {
        ++lineNumber;
        if (lineNumber == 1) {
            const PatternType type = typeFromName(line);
            if (type >= patternTypeCount)
                return refused(source, lineNumber,
                               "\"" + Text::excerpt(line) + "\" is no pattern type; expected " + typeList() + ". ",
                               problem);
            pattern.setType(type);
            continue;
        }
        if (line.empty()) {
            if (!buffer.empty())
                finishLayer();
            continue;
        }
        if (pattern.type() == Hex) {
            const std::string rowProblem = hexRowProblem(line, rows);
            if (!rowProblem.empty())
                return refuseRow(rowProblem);
        }
        if (pattern.type() == Circle && rows == 0 && line.size() != 1)
            return refuseRow("Expected 1 cell, the centre, as the first row of a circle layer. ");
        // Layer strings are indexed with 32 bits.
        const std::uint64_t bytes = line.size();
        if (buffer.size() + bytes > 0xFFFFFFFFull)
            return refused(source, lineNumber, "Expected a layer of at most 4294967295 bytes. ", problem);
        ++rows;
        const std::uint64_t expected = pattern.type() == Circle ? 6ull * (rows - 1) : length;
        if (length != 0 && bytes != expected)
            return refuseRow("Missmatching line length. Expected " + std::to_string(expected) +
                             (pattern.type() == Circle ? " cells, ring " + std::to_string(rows - 1) + " of a circle. "
                                                       : " bytes, as the layer's first row has. "));
        if (utf8Characters(line, otherHighBytes) > 0 && utf8Line == 0)
            utf8Line = lineNumber;
        if (length == 0)
            length = std::uint32_t(bytes);
        // A layer of one long row is kept without a copy.
        if (buffer.empty())
            buffer.swap(line);
        else
            buffer += line;
    }
    // Only UTF-8 in the whole file: an editor's, not bytes quilto wrote.
    if (utf8Line != 0 && !otherHighBytes) {
        lineNumber = utf8Line;
        return refused(source, lineNumber, utf8Cells, problem);
    }
    if (!buffer.empty())
        finishLayer();
    return true;
}

namespace {

void writeRows(TextWriter& writer, const std::string& symbols, std::uint64_t rowLength)
{
    if (rowLength == 0)
        rowLength = std::max<std::uint64_t>(symbols.size(), 1);
    for (std::uint64_t at = 0; at < symbols.size(); at += rowLength)
        writer << symbols.substr(at, rowLength) << EndOfLine;
}

void writeRings(TextWriter& writer, const std::string& symbols)
{
    if (symbols.empty())
        return;
    writer << symbols[0] << EndOfLine;
    std::uint64_t ring = 1;
    for (std::uint64_t at = 1; at < symbols.size(); at += 6 * ring, ++ring)
        writer << symbols.substr(at, 6 * ring) << EndOfLine;
}

} // namespace

void writePattern(const BeadPattern& pattern, WriteStream& stream)
{
    const PatternType type = pattern.type();
    if (type >= patternTypeCount)
        throw SupportException("Pattern style not supported. ");
    // A new writer ends lines with a line feed.
    TextWriter writer(stream);
    writer << patternTypeNames[type] << EndOfLine << EndOfLine;
    for (std::uint32_t i = 0; i < pattern.layerCount(); ++i) {
        const PatternLayer& layer = pattern.layer(i);
        if (type == Circle)
            writeRings(writer, layer.symbols);
        else
            writeRows(writer, layer.symbols, type == Hex ? 2ull * layer.size[0] : layer.size[0]);
        writer << EndOfLine;
    }
}

} // namespace Quilto
