#include "bead/BeadPattern.h"

#include "framework/core/Exception.h"
#include "framework/core/TextWriter.h"
#include "framework/text/TextFilter.h"
#include "framework/text/TextReader.h"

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

// Circle layers: ring q holds 6q cells around the centre.
Point<2, float> circlePosition(std::uint32_t index)
{
    if (index == 0)
        return Point<2, float>(0.0f, 0.0f);
    const double ringBelow = std::floor(std::max(0.0, std::sqrt(2.0 * double((index - 1) / 6) + 0.25) - 0.5));
    const std::uint64_t q = std::uint64_t(ringBelow) + 1;
    const std::uint64_t n = 6 * q;
    // Where the previous ring starts, so the first cell of a ring from the
    // second on does not sit at angle 0.
    const std::uint64_t start = q <= 1 ? 1 : 3 * (q - 2) * (q - 1) + 1;
    const std::uint64_t j = index - start;
    double angle = 2.0 * pi * double(float(j) / float(n));
    angle -= 2.0 * pi * std::floor((angle + pi) / (2.0 * pi));
    const float radius = float(n) / twoPiSingle;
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
    case Square:
        return Point<2, float>(float(index % size[0]), float(index / size[0]));
    case Hex: {
        const std::uint64_t row = 2ull * size[0];
        return Point<2, float>(0.5f * float(index % row), hexRowStep * float(index / row));
    }
    case Circle:
        return circlePosition(index);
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

std::uint32_t BeadPattern::addLayer(const Tuple<2, unsigned>& size, const std::string& symbols)
{
    layers.push_back(PatternLayer{symbols, size});
    return std::uint32_t(layers.size() - 1);
}

std::uint32_t BeadPattern::addFilledLayer(const Tuple<2, unsigned>& size, char symbol)
{
    const std::uint64_t w = size[0], h = size[1];
    std::string symbols;
    if (w * h != 0) {
        switch (patternType) {
        case Square:
            symbols.assign(limitedProduct(w, h), symbol);
            break;
        case Hex:
            symbols.assign(limitedProduct(2, limitedProduct(w, h)), ' ');
            for (std::uint64_t i = 0; i < symbols.size(); ++i)
                if (!isHexGap(size, std::uint32_t(i)))
                    symbols[i] = symbol;
            break;
        case Circle:
            symbols.assign(limitedProduct(1, 1 + limitedProduct(3, limitedProduct(w, w - 1))), symbol);
            break;
        }
    }
    return addLayer(size, symbols);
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
    case Square:
        return Hyperrectangle<2, float>(Point<2, float>(0.0f, 0.0f), Tuple<2, float>(w - 1.0f, h - 1.0f));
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

char BeadPattern::nearestSymbol(std::uint32_t i, const Point<2, float>& p) const
{
    const PatternLayer& l = layer(i);
    // The cursor only reads here.
    LayerCursor cell(const_cast<std::string&>(l.symbols), patternType, l.size);
    char best = 0;
    float bestDistance = 0.0f;
    for (bool first = true; !cell.atEnd(); cell.next(), first = false) {
        const Point<2, float> position = cell.cellPosition();
        const float dx = position[0] - p[0], dy = position[1] - p[1];
        const float distance = (dx * dx + 0.0f) + dy * dy;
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

bool readPattern(ReadStream& stream, BeadPattern& pattern)
{
    pattern.clear();
    TextReader reader(stream);
    reader.setNewline(Lf);
    Trim<char> trim("\r\n", Trim<char>::Back);
    std::string line, buffer;
    std::uint32_t rows = 0, length = 0, lineNumber = 0;
    const auto finishLayer = [&] {
        Tuple<2, unsigned> size(length, rows);
        if (pattern.type() == Hex)
            size = Tuple<2, unsigned>(length / 2, rows);
        else if (pattern.type() == Circle)
            size = Tuple<2, unsigned>(rows, rows);
        pattern.addLayer(size, buffer);
        buffer.clear();
        rows = 0;
        length = 0;
    };
    while (!stream.atEnd()) {
        reader.readLine(line);
        ++lineNumber;
        line = Text::filterText(trim, line);
        if (lineNumber == 1) {
            const PatternType type = typeFromName(line);
            if (type < patternTypeCount) {
                pattern.setType(type);
                continue;
            }
        }
        if (line.empty()) {
            if (!buffer.empty())
                finishLayer();
            continue;
        }
        buffer += line;
        ++rows;
        if (length == 0) {
            length = std::uint32_t(line.size());
            continue;
        }
        std::uint64_t expected = 0;
        switch (pattern.type()) {
        case Square:
        case Hex:
            expected = length;
            break;
        case Circle:
            expected = 6ull * (rows - 1);
            break;
        }
        if (line.size() != expected) {
            std::cerr << "line " << lineNumber << ": Missmatching line length. " << std::endl;
            return false;
        }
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
