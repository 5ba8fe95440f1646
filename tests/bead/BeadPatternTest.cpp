/*
 * Checks bead patterns, which keep each layer as a size and a string of symbol bytes laid out as a
 * square grid, a hex grid or rings of a circle. The first tests fill layers and check what is
 * derived from the layout: cell order, positions, bounds, the nearest cell and the exchange with a
 * two-dimensional signal. The later ones check the text form, with a table of texts for
 * `readPattern`, exact output for `writePattern`, and patterns sent through both. Each test builds
 * its own pattern, so they can run in any order.
 */
#include "bead/BeadPattern.h"
#include "bead/PatternFile.h"
#include "tests/bead/TextStreams.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace ZARV;
using namespace Quilto;

namespace {

using Size = Tuple<2, unsigned>;

// Hex rows lie sqrt(3)/2, about 0.866, apart when cells in a row are 1 apart. The root is taken in
// double and rounded once, since several tests compare the float exactly.
const float hexRow = float(std::sqrt(3.0) / 2.0);
const float twoPi = 6.2831855f;

// The type is set while the pattern is still empty, because `setType` drops the layers there are.
BeadPattern patternOf(PatternType type)
{
    BeadPattern pattern;
    pattern.setType(type);
    return pattern;
}

TEST(PatternType, NamesAreExact)
{
    EXPECT_EQ(typeFromName("square"), Square);
    EXPECT_EQ(typeFromName("hex"), Hex);
    EXPECT_EQ(typeFromName("circle"), Circle);
    // Near misses in case, a trailing blank, an empty name and a plural. An unknown name gives 3,
    // which the tests below use as `PatternType(3)`, a type without a layout.
    for (const char* other : {"Square", "hex ", "", "circles"})
        EXPECT_EQ(std::uint32_t(typeFromName(other)), 3u) << other;
}

TEST(BeadPattern, FilledLayers)
{
    struct Case {
        PatternType type;
        Size size;
        std::string symbols;
    };
    // A hex row takes two bytes per cell, and odd rows are shifted by one byte: 2x2 is "x x " and
    // then " x x", 8 bytes. A circle of n rings, the centre included, has 1 + 6 + 12 + ... cells,
    // so n = 3 gives 19. Layers without cells are still added and get an index.
    const Case cases[] = {
        {Square, Size(3, 2), "xxxxxx"}, {Hex, Size(2, 2), "x x  x x"},
        {Hex, Size(3, 1), "x x x "},    {Circle, Size(3, 3), std::string(19, 'x')},
        {Circle, Size(1, 1), "x"},      {PatternType(3), Size(3, 2), ""},
        {Square, Size(0, 5), ""},       {Hex, Size(4, 0), ""},
        {Circle, Size(0, 0), ""},
    };
    for (const Case& c : cases) {
        BeadPattern pattern = patternOf(c.type);
        EXPECT_EQ(pattern.addFilledLayer(c.size, 'x'), 0u);
        EXPECT_EQ(pattern.layer(0).symbols, c.symbols) << c.type << " " << c.size[0] << "x" << c.size[1];
        EXPECT_EQ(pattern.layer(0).size, c.size);
    }
}

TEST(BeadPattern, FilledLayersBeyondIndexRangeAreRefused)
{
    // Each layer needs more bytes than a 32-bit index reaches, 4294967295. Square: 70000 * 70000 =
    // 4.9e9. Hex: 50000 * 50000 = 2.5e9 would fit, but two bytes per cell make 5e9. Circle: 1 + 3
    // * 40000 * 39999 is about 4.8e9. The last circle, of about 5.5e19 cells, exceeds even 64
    // bits, so a count that wraps round must not slip through.
    const std::pair<PatternType, Size> cases[] = {
        {Square, Size(70000, 70000)},
        {Hex, Size(50000, 50000)},
        {Circle, Size(40000, 40000)},
        {Circle, Size(0xFFFFFFFFu, 1)},
    };
    for (const auto& [type, size] : cases) {
        BeadPattern pattern = patternOf(type);
        EXPECT_THROW(pattern.addFilledLayer(size, 'x'), SpaceException<std::uint64_t>) << type << " " << size[0];
        // The refusal must leave no half-made layer behind.
        EXPECT_EQ(pattern.layerCount(), 0u);
    }
}

TEST(BeadPattern, SetTypeDropsLayersAndClearKeepsType)
{
    BeadPattern pattern;
    EXPECT_EQ(pattern.type(), Square);
    pattern.addFilledLayer(Size(2, 2), 'a');
    pattern.setType(Hex);
    EXPECT_EQ(pattern.layerCount(), 0u);
    pattern.addFilledLayer(Size(2, 2), 'a');
    // The returned index is the position of the new layer, here the second.
    EXPECT_EQ(pattern.addFilledLayer(Size(1, 1), 'b'), 1u);
    pattern.clear();
    EXPECT_EQ(pattern.layerCount(), 0u);
    EXPECT_EQ(pattern.type(), Hex);
}

TEST(BeadPattern, LayerIndicesAreChecked)
{
    BeadPattern pattern;
    pattern.addFilledLayer(Size(1, 1), 'a');
    Signal<2, char> signal;
    // `ADD_FAILURE` records the failure without throwing, so the handler below does not swallow
    // it. The message is compared as well, which pins down the exact text that callers get.
    const auto expectOutOfRange = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid vector subscript");
        }
    };
    expectOutOfRange([&] { pattern.layer(1); });
    expectOutOfRange([&] { pattern.cursor(1); });
    expectOutOfRange([&] { pattern.layerBounds(1); });
    expectOutOfRange([&] { pattern.nearestSymbol(1, Point<2, float>(0.0f, 0.0f)); });
    expectOutOfRange([&] { pattern.layerToSignal(1, signal); });
    expectOutOfRange([&] { pattern.signalToLayer(1, signal); });
}

TEST(LayerCursor, SkipsHexGapsAndWritesCells)
{
    BeadPattern pattern = patternOf(Hex);
    pattern.addFilledLayer(Size(2, 2), '.');
    std::vector<std::uint32_t> visited;
    char next = 'a';
    // The eight bytes are two rows of four. Row 0 has its cells at bytes 0 and 2, row 1 at 5 and
    // 7, so the step across the row end is 3 and not 2. `symbol()` refers to the byte in the
    // pattern itself, which is why the letters show up in the layer afterwards.
    for (LayerCursor cell = pattern.cursor(0); !cell.atEnd(); cell.next()) {
        visited.push_back(cell.index);
        cell.symbol() = next++;
    }
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{0, 2, 5, 7}));
    EXPECT_EQ(pattern.layer(0).symbols, "a b  c d");

    LayerCursor end = pattern.cursor(0);
    // Index 8 is one past the last byte. Access there has to throw instead of touching memory
    // outside the string.
    end.index = 8;
    EXPECT_TRUE(end.atEnd());
    EXPECT_THROW(end.symbol(), IteratorException);
}

TEST(CellPosition, SquareAndHex)
{
    // Byte 7 in rows of 3 is column 7 % 3 = 1 of row 7 / 3 = 2.
    const Point<2, float> square = cellPosition(Square, Size(3, 5), 7);
    EXPECT_EQ(square[0], 1.0f);
    EXPECT_EQ(square[1], 2.0f);
    // Hex positions count bytes, each half a unit wide. With width 2 a row has 4 bytes, so byte 5
    // is byte 1 of row 1, at x = 0.5. With width 3 below, byte 14 is byte 2 of row 2, at x = 1.
    const Point<2, float> hex = cellPosition(Hex, Size(2, 2), 5);
    EXPECT_EQ(hex[0], 0.5f);
    EXPECT_EQ(hex[1], hexRow);
    const Point<2, float> hexRow2 = cellPosition(Hex, Size(3, 4), 14);
    EXPECT_EQ(hexRow2[0], 1.0f);
    EXPECT_EQ(hexRow2[1], hexRow * 2.0f);
}

TEST(CellPosition, CircleRings)
{
    const Point<2, float> centre = cellPosition(Circle, Size(4, 4), 0);
    EXPECT_EQ(centre[0], 0.0f);
    EXPECT_EQ(centre[1], 0.0f);

    // Ring r has 6r cells on a radius of 6r / (2 pi), which keeps neighbours an arc of 1 apart.
    // Ring 1 holds indices 1 to 6, ring 2 holds 7 to 18 and ring 3 holds 19 to 36.
    struct Case {
        std::uint32_t index;
        std::uint32_t ringCells;
        double angle; // within [-pi, pi)
    };
    const double pi = 3.14159265358979323846;
    // The first cell of ring 2 and 3 lies where the ring before starts counting.
    const Case cases[] = {
        {1, 6, 0.0},          {2, 6, pi / 3},       {4, 6, -pi},           {6, 6, -pi / 3}, {7, 12, -pi},
        {8, 12, -5 * pi / 6}, {18, 12, 5 * pi / 6}, {19, 18, -2 * pi / 3}, {25, 18, 0.0},   {36, 18, -7 * pi / 9},
    };
    // Ring 2 starts 6 steps of pi/6 round, at pi, reduced to -pi. Ring 3 starts 12 steps of pi/9
    // round, at 4 pi/3, reduced to -2 pi/3. Index 25 is six steps further, at 0.
    for (const Case& c : cases) {
        const Point<2, float> p = cellPosition(Circle, Size(4, 4), c.index);
        const float radius = float(c.ringCells) / twoPi;
        EXPECT_NEAR(std::hypot(p[0], p[1]), radius, 1e-6) << c.index;
        EXPECT_NEAR(std::atan2(p[1], p[0]), c.angle, 1e-6) << c.index;
    }
    // Half a turn is reduced to -pi, which puts the cell just below the axis.
    const Point<2, float> seven = cellPosition(Circle, Size(3, 3), 7);
    EXPECT_EQ(seven[0], -12.0f / twoPi);
    // The sign matters to the table above: for a point on the negative x side `atan2` gives -pi
    // only if y carries the sign bit, and pi otherwise.
    EXPECT_TRUE(std::signbit(seven[1]));
    EXPECT_EQ(cellPosition(Circle, Size(2, 2), 1)[0], 6.0f / twoPi);
}

TEST(CellPosition, UnsupportedTypeAndWidth)
{
    EXPECT_THROW(cellPosition(PatternType(3), Size(2, 2), 0), SupportException);
    // `EXPECT_THROW` does not hand out the exception, so the call is repeated to read its text.
    try {
        cellPosition(PatternType(3), Size(2, 2), 0);
    } catch (const SupportException& e) {
        EXPECT_EQ(e.feature, "Pattern style not supported. ");
    }
    // A width of zero leaves no row length to divide the index by, so it has to be refused before
    // the division.
    EXPECT_THROW(cellPosition(Square, Size(0, 2), 1), UnexpectedValueException);
    EXPECT_THROW(cellPosition(Hex, Size(0, 2), 1), UnexpectedValueException);
}

TEST(BeadPattern, LayerBounds)
{
    struct Case {
        PatternType type;
        Size size;
        float x, y, w, h;
    };
    // The bounds of a circle reach to the radius of its outermost ring, cells / (2 pi): 12 cells
    // for three rings, and 1 cell for the centre alone, whose box is therefore not empty.
    const float r1 = 1.0f / twoPi, r3 = 12.0f / twoPi;
    // Square and hex boxes span cell positions, not cell areas, so 3x2 squares give 2 by 1 and a
    // single cell gives 0 by 0. The shifted odd row adds half a unit to hex widths: 3x2 gives 2 +
    // 0.5.
    const Case cases[] = {
        {Square, Size(1, 1), 0, 0, 0, 0},
        {Square, Size(3, 2), 0, 0, 2, 1},
        {Hex, Size(3, 2), 0, 0, 2.5f, hexRow},
        {Hex, Size(1, 3), 0, 0, 0.5f, hexRow * 2.0f},
        {Circle, Size(1, 1), -r1, -r1, 2 * r1, 2 * r1},
        {Circle, Size(3, 3), -r3, -r3, 2 * r3, 2 * r3},
        {PatternType(3), Size(3, 3), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        BeadPattern pattern = patternOf(c.type);
        pattern.addFilledLayer(c.size, 'x');
        const Hyperrectangle<2, float> box = pattern.layerBounds(0);
        EXPECT_EQ(box.origin[0], c.x) << c.type << " " << c.size[0];
        EXPECT_EQ(box.origin[1], c.y) << c.type << " " << c.size[0];
        EXPECT_EQ(box.size[0], c.w) << c.type << " " << c.size[0];
        EXPECT_EQ(box.size[1], c.h) << c.type << " " << c.size[0];
    }
}

TEST(BeadPattern, NearestSymbol)
{
    BeadPattern square;
    square.addLayer(Size(2, 2), "abcd");
    EXPECT_EQ(square.nearestSymbol(0, Point<2, float>(0.5f, 0.0f)), 'a'); // tie: first cell
    EXPECT_EQ(square.nearestSymbol(0, Point<2, float>(0.6f, 0.9f)), 'd');
    // A point outside the layer still gets a cell: (-3, 5) is closest to 'c' at (0, 1).
    EXPECT_EQ(square.nearestSymbol(0, Point<2, float>(-3.0f, 5.0f)), 'c');
    square.addLayer(Size(0, 0), "");
    // Without cells there is nothing to be near to, and the answer is the zero byte.
    EXPECT_EQ(square.nearestSymbol(1, Point<2, float>(0.0f, 0.0f)), 0);

    // The gap byte at x = 0.5 is no cell.
    BeadPattern hex = patternOf(Hex);
    hex.addLayer(Size(2, 1), "azbz");
    // The point lies exactly on the gap, which would win at distance 0 if it counted. Both cells
    // are 0.5 away, and the first one takes the tie.
    EXPECT_EQ(hex.nearestSymbol(0, Point<2, float>(0.5f, 0.0f)), 'a');
    EXPECT_EQ(hex.nearestSymbol(0, Point<2, float>(0.6f, 0.0f)), 'b');

    BeadPattern circle = patternOf(Circle);
    circle.addLayer(Size(2, 2), "c123456");
    EXPECT_EQ(circle.nearestSymbol(0, Point<2, float>(0.1f, 0.1f)), 'c');
    // Ring 1 starts at angle 0 and goes on in steps of pi/3, so its fourth cell is at half a turn,
    // close to (-1, 0).
    EXPECT_EQ(circle.nearestSymbol(0, Point<2, float>(-1.0f, 0.0f)), '4');
}

TEST(BeadPattern, SignalAccessOfSquareLayers)
{
    BeadPattern pattern;
    pattern.addLayer(Size(3, 2), "abcdef");
    Signal<2, char> signal;
    pattern.layerToSignal(0, signal);
    ASSERT_EQ(signal.dimensions(), Size(3, 2));
    // Coordinates are column first, then row: (1, 0) is byte 1 and (0, 1) is byte 3, the start of
    // the second row.
    EXPECT_EQ(signal.at(Size(1, 0)), 'b');
    EXPECT_EQ(signal.at(Size(0, 1)), 'd');

    Signal<2, char> tall;
    tall.resize(Size(1, 3), false);
    tall.data()[0] = 'x';
    tall.data()[1] = 'y';
    tall.data()[2] = 'z';
    // The signal replaces both size and symbols, so the layer goes from 3x2 to 1x3 instead of
    // keeping its old shape.
    pattern.signalToLayer(0, tall);
    EXPECT_EQ(pattern.layer(0).size, Size(1, 3));
    EXPECT_EQ(pattern.layer(0).symbols, "xyz");

    // A layer whose string does not fill its size cannot become a grid.
    pattern.addLayer(Size(3, 3), "abc");
    // `addLayer` accepted 3 bytes for 9 cells, so the mismatch has to be caught here, before a
    // grid is made of it.
    EXPECT_THROW(pattern.layerToSignal(1, signal), SignalSizeException);

    // Only square layers map onto a grid; the other types are refused in both directions.
    for (PatternType type : {Hex, Circle, PatternType(3)}) {
        BeadPattern other = patternOf(type);
        other.addFilledLayer(Size(2, 2), 'x');
        EXPECT_THROW(other.layerToSignal(0, signal), SupportException);
        EXPECT_THROW(other.signalToLayer(0, tall), SupportException);
    }
}

// One text for `readPattern` and the state expected after it. `layers` lists what the pattern
// holds even when `result` is false, and `error` is the whole message, empty on success.
struct ReadCase {
    const char* name;
    std::string text;
    PatternType initialType;
    bool result;
    PatternType type;
    std::vector<PatternLayer> layers;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `ReadCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class PatternRead : public testing::TestWithParam<ReadCase> {};

TEST_P(PatternRead, File)
{
    const ReadCase& c = GetParam();
    TextSource source(c.text);
    BeadPattern pattern = patternOf(c.initialType);
    // A leftover layer that no case expects: reading has to drop it even when the first line is
    // refused and the type stays as it was.
    pattern.addFilledLayer(Size(1, 1), 'q');
    std::string problem;
    const bool result = readPattern(source.stream, pattern, "pattern", &problem);
    EXPECT_EQ(problem, c.error);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(pattern.type(), c.type);
    // Asserted, because the loop below indexes the expected layers by the pattern's count.
    ASSERT_EQ(pattern.layerCount(), c.layers.size());
    for (std::uint32_t i = 0; i < pattern.layerCount(); ++i) {
        EXPECT_EQ(pattern.layer(i).size, c.layers[i].size) << i;
        EXPECT_EQ(pattern.layer(i).symbols, c.layers[i].symbols) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternRead,
    testing::Values(
        ReadCase{"TwoSquareLayers",
                 "square\n\nab\ncd\n\nef\ngh\n\n",
                 Hex,
                 true,
                 Square,
                 {{"abcd", Size(2, 2)}, {"efgh", Size(2, 2)}},
                 ""},
        ReadCase{"NoTypeLineIsRefused",
                 "abc\n",
                 Hex,
                 false,
                 Hex,
                 {},
                 "pattern, line 1: \"abc\" is no pattern type; expected square, hex or circle. "},
        ReadCase{"CarriageReturnsAndRepeatedSeparators",
                 "square\r\n\r\n\r\n\nab\r\ncd\r\r\n\n\n\nef\n",
                 Circle,
                 true,
                 Square,
                 {{"abcd", Size(2, 2)}, {"ef", Size(2, 1)}},
                 ""},
        ReadCase{
            "HexRowsOfSixBytes", "hex\n\na b c \n d e f\n\n", Square, true, Hex, {{"a b c  d e f", Size(3, 2)}}, ""},
        ReadCase{"CircleRings",
                 "circle\n\na\nbcdefg\nhijklmnopqrs\n\n",
                 Square,
                 true,
                 Circle,
                 {{"abcdefghijklmnopqrs", Size(3, 3)}},
                 ""},
        ReadCase{"SquareRowTooShort",
                 "square\n\nabc\nde\n",
                 Square,
                 false,
                 Square,
                 {},
                 "pattern, line 4: Missmatching line length. Expected 3 bytes, as the layer's first row has. "},
        ReadCase{"CircleRingTooLong",
                 "circle\n\na\nbcdefgh\n",
                 Square,
                 false,
                 Circle,
                 {},
                 "pattern, line 4: Missmatching line length. Expected 6 cells, ring 1 of a circle. "},
        ReadCase{"MismatchKeepsFinishedLayers",
                 "hex\n\na \n\nb \n c d\n",
                 Square,
                 false,
                 Hex,
                 {{"a ", Size(1, 1)}},
                 "pattern, line 6: Missmatching line length. Expected 2 bytes, as the layer's first row has. "},
        // Many editors save the last line without its line feed.
        ReadCase{"LastRowWithoutLineFeed", "square\n\nab\ncd", Hex, true, Square, {{"abcd", Size(2, 2)}}, ""},
        ReadCase{"LastRowWithoutLineFeedIsChecked",
                 "square\n\nab\r\nc",
                 Hex,
                 false,
                 Square,
                 {},
                 "pattern, line 4: Missmatching line length. Expected 2 bytes, as the layer's first row has. "},
        ReadCase{"CarriageReturnsAloneEndLines",
                 "hex\r\ra b \r b a\r\rc \r",
                 Square,
                 true,
                 Hex,
                 {{"a b  b a", Size(2, 2)}, {"c ", Size(1, 1)}},
                 ""},
        ReadCase{
            "HexRowWithoutItsShift",
            "hex\n\na b \na b \n",
            Square,
            false,
            Hex,
            {},
            "pattern, line 4: Expected a blank at byte 1 of this hex row: blanks sit between the cells, and odd rows "
            "start with one. "},
        ReadCase{"CircleCentreOfTwoCells",
                 "circle\n\nab\nbcdefg\n",
                 Square,
                 false,
                 Circle,
                 {},
                 "pattern, line 3: Expected 1 cell, the centre, as the first row of a circle layer. "}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The text `writePattern` produces for the pattern, for comparison or for reading back.
std::string written(const BeadPattern& pattern)
{
    TextSink sink;
    writePattern(pattern, sink.stream);
    return sink.text();
}

TEST(PatternFile, WritesRowsOfEachType)
{
    BeadPattern square;
    square.addLayer(Size(3, 2), "abcdef");
    // A layer with fewer symbols than its size is written as far as it goes, without padding:
    // "ab", then "c".
    square.addLayer(Size(2, 2), "abc");
    EXPECT_EQ(written(square), "square\n\nabc\ndef\n\nab\nc\n\n");

    BeadPattern hex = patternOf(Hex);
    hex.addFilledLayer(Size(2, 2), 'x');
    // The trailing blank of the first row belongs to the layer and must survive, since rows of a
    // hex layer have to be equally long to be read again.
    EXPECT_EQ(written(hex), "hex\n\nx x \n x x\n\n");

    BeadPattern circle = patternOf(Circle);
    circle.addLayer(Size(3, 3), "abcdefghijklmnopqrs");
    circle.addLayer(Size(0, 0), "");
    circle.addLayer(Size(3, 3), "abcdefghi");
    // The layer without symbols leaves just its closing blank line. The nine symbols of the last
    // one fill the centre and ring 1, and two are left for ring 2.
    EXPECT_EQ(written(circle), "circle\n\na\nbcdefg\nhijklmnopqrs\n\n\na\nbcdefg\nhi\n\n");

    EXPECT_EQ(written(BeadPattern()), "square\n\n");
}

TEST(PatternFile, UnknownTypeIsNotWritten)
{
    BeadPattern pattern = patternOf(PatternType(3));
    TextSink sink;
    EXPECT_THROW(writePattern(pattern, sink.stream), SupportException);
    // The type has to be checked before the first byte goes out, so that a refusal leaves no
    // partial file.
    EXPECT_EQ(sink.text(), "");
}

TEST(PatternFile, WrittenPatternsReadBack)
{
    struct Case {
        PatternType type;
        std::vector<Size> sizes;
    };
    // The circles have equal sides because the reader knows only the number of rings and uses it
    // for both.
    const Case cases[] = {
        {Square, {Size(3, 2), Size(1, 1), Size(5, 4)}},
        {Hex, {Size(2, 2), Size(4, 3)}},
        {Circle, {Size(1, 1), Size(3, 3), Size(4, 4)}},
    };
    for (const Case& c : cases) {
        BeadPattern pattern = patternOf(c.type);
        char symbol = 'a';
        for (const Size& size : c.sizes) {
            const std::uint32_t i = pattern.addFilledLayer(size, '.');
            // The letters run from 'b' to 'z' and on from 'a', so neighbouring cells differ and a
            // swapped or lost cell shows. The cursor passes over the hex gaps, which keep the
            // blanks that the reader insists on.
            for (LayerCursor cell = pattern.cursor(i); !cell.atEnd(); cell.next())
                cell.symbol() = symbol = symbol == 'z' ? 'a' : char(symbol + 1);
        }
        TextSource source(written(pattern));
        // The second pattern starts with another type, so the type compared below can only come
        // from the text.
        BeadPattern again = patternOf(c.type == Square ? Hex : Square);
        ASSERT_TRUE(readPattern(source.stream, again));
        EXPECT_EQ(again.type(), c.type);
        ASSERT_EQ(again.layerCount(), pattern.layerCount());
        for (std::uint32_t i = 0; i < pattern.layerCount(); ++i) {
            EXPECT_EQ(again.layer(i).size, pattern.layer(i).size) << c.type << " " << i;
            EXPECT_EQ(again.layer(i).symbols, pattern.layer(i).symbols) << c.type << " " << i;
        }
    }
}

} // namespace
