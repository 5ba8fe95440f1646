/*
 * Checks the palette's table of 256 byte symbols, its search for the nearest colour, and its text
 * form in both directions. Text goes through TextSource into readPalette and comes back through
 * writePalette into TextSink, and several tests demand that the written text equals the text read.
 * A faulty line must end the reading with a PaletteLineException that carries the source, the line
 * and the underlying fault. The table of read cases pins down the grammar of a line, and the last
 * tests cover finishes and the statements about a whole range.
 */
#include "bead/Palette.h"
#include "tests/bead/TextStreams.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZARV;
using Quilto::Palette;

namespace {

// EXPECT_FLOAT_EQ allows four units in the last place, so values that went through decimal text
// may differ by rounding.
void expectColor(const Color& color, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(color.red(), r);
    EXPECT_FLOAT_EQ(color.green(), g);
    EXPECT_FLOAT_EQ(color.blue(), b);
}

// Only for text that must be readable: a faulty line throws out of here and fails the test.
Palette read(const std::string& text)
{
    TextSource source(text);
    Palette palette;
    EXPECT_TRUE(Quilto::readPalette(source.stream, palette));
    return palette;
}

// Gives the exact bytes written, so symbols above 0x7F appear as single Latin-1 bytes.
std::string write(const Palette& palette)
{
    TextSink sink;
    Quilto::writePalette(palette, sink.stream);
    return sink.text();
}

// Read, and written again as it was.
Palette readBack(const std::string& text)
{
    const Palette palette = read(text);
    EXPECT_EQ(write(palette), text);
    return palette;
}

// The chosen symbols are both ends of the byte range and both sides of the step from 31 to 32,
// where flags packed into 32-bit words would show a wrong index or shift.
TEST(Palette, FlagsAreKeptPerSymbol)
{
    Palette palette;
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would never end.
    for (std::uint32_t s = 0; s < 256; ++s)
        EXPECT_TRUE(palette.isFree(std::uint8_t(s)));
    for (std::uint8_t s : {0, 31, 32, 255})
        palette.set(s, Color(0.5f, 0.25f, 1.0f));
    for (std::uint32_t s = 0; s < 256; ++s)
        EXPECT_EQ(palette.isFree(std::uint8_t(s)), s != 0 && s != 31 && s != 32 && s != 255) << s;
    expectColor(palette.colorOf(255), 0.5f, 0.25f, 1.0f);
    // Clearing must reset the stored colours as well as the flags, so a free symbol reads as
    // black.
    palette.clear();
    EXPECT_TRUE(palette.isFree(31));
    expectColor(palette.colorOf(255), 0.0f, 0.0f, 0.0f);
}

// The symbols are set in the opposite order to the one expected. 200 would also come before 3 if
// bytes were compared as signed, where it is -56.
TEST(Palette, DefinedColorsComeInByteOrderOfTheirSymbols)
{
    Palette palette;
    EXPECT_TRUE(palette.definedColors().empty());
    palette.set(200, Color(0.0f, 0.0f, 1.0f));
    palette.set(3, Color(1.0f, 0.0f, 0.0f));
    const std::vector<Color> defined = palette.definedColors();
    ASSERT_EQ(defined.size(), 2u);
    expectColor(defined[0], 1.0f, 0.0f, 0.0f);
    expectColor(defined[1], 0.0f, 0.0f, 1.0f);
}

TEST(Palette, NearestTakesTheSmallerByteOnTies)
{
    Palette palette;
    // An empty palette answers 0, which is not a defined symbol here.
    EXPECT_EQ(palette.nearest(Color(1.0f, 1.0f, 1.0f), rgbDistance), 0);
    // 'b' is set before 'a', so taking the first one entered would fail the tie below.
    palette.set('b', Color(1.0f, 1.0f, 1.0f));
    palette.set('a', Color(0.0f, 0.0f, 0.0f));
    // The grey is equally far from black and white. With red at 0.6 the squared distances are 0.86
    // to black and 0.66 to white, so the tie is broken towards 'b'.
    EXPECT_EQ(palette.nearest(Color(0.5f, 0.5f, 0.5f), rgbDistance), 'a');
    EXPECT_EQ(palette.nearest(Color(0.6f, 0.5f, 0.5f), rgbDistance), 'b');
}

// The order of arguments matters for a distance that is not symmetric. With the palette colour
// first, 'a' measures 1 and 'b' measures 0, so 'b' wins; the other way round both measure 1 and
// the tie would go to 'a'.
TEST(Palette, NearestPassesThePaletteColorFirst)
{
    Palette palette;
    palette.set('a', Color(0.0f, 0.0f, 0.0f));
    palette.set('b', Color(1.0f, 0.0f, 0.0f));
    // Only the first argument counts, so the wanted colour cannot decide.
    const ColorDistance redOfFirst = [](const Color& a, const Color&) { return 1.0f - a.red(); };
    EXPECT_EQ(palette.nearest(Color(0.0f, 0.0f, 0.0f), redOfFirst), 'b');
}

// Defines means the line is read. The other three all end in a PaletteLineException and differ in
// the fault inside it: a line of the wrong shape, a number that cannot be converted, or a symbol
// that is not accepted.
enum class Outcome { Defines, Parse, Conversion, Refused };

// For the failing outcomes the symbol and colour are fillers that the test does not look at.
struct ReadCase {
    const char* name;
    std::string text;
    Outcome outcome;
    char symbol;
    float r, g, b;
    // Empty by default, so each case that defines an entry without giving a name also checks that
    // none was read.
    std::string entryName = {};
};

// Prints the case's label in place of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class PaletteRead : public testing::TestWithParam<ReadCase> {};

// Runs one line of the table. Text that defines an entry is checked for symbol, colour and name;
// for the rest the type of the wrapped fault decides.
TEST_P(PaletteRead, Entry)
{
    const ReadCase& c = GetParam();
    TextSource source(c.text);
    Palette palette;
    switch (c.outcome) {
    case Outcome::Defines:
        ASSERT_TRUE(Quilto::readPalette(source.stream, palette));
        ASSERT_FALSE(palette.isFree(std::uint8_t(c.symbol)));
        expectColor(palette.colorOf(std::uint8_t(c.symbol)), c.r, c.g, c.b);
        EXPECT_EQ(palette.nameOf(std::uint8_t(c.symbol)), c.entryName);
        return;
    case Outcome::Parse:
    case Outcome::Conversion:
    case Outcome::Refused:
        try {
            Quilto::readPalette(source.stream, palette);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test too.
            FAIL() << "no exception";
        } catch (const Quilto::PaletteLineException& e) {
            // The cast gives null when the fault is of another type, so the check is on the type
            // and not on the wording of the message.
            if (c.outcome == Outcome::Parse)
                EXPECT_NE(dynamic_cast<const ParseException*>(e.fault.get()), nullptr) << e.message();
            else if (c.outcome == Outcome::Conversion)
                EXPECT_NE(dynamic_cast<const Text::ConversionException*>(e.fault.get()), nullptr) << e.message();
            else
                EXPECT_NE(dynamic_cast<const Quilto::RefusedSymbolException*>(e.fault.get()), nullptr) << e.message();
        }
        return;
    }
}

// Texts with a zero byte give their length, 8, as the string would otherwise end at that byte. Two
// literals are split because an escape takes in the digits that follow: "\xBF" would swallow the
// a, and "\0" the 1. The UTF-8 pair C3 A9 decodes to 3 * 64 + 41 = 233, which is the byte E9. A
// lone full stop or "2.0.0" has only characters a number may hold, so it fails in the conversion,
// while a sign or an exponent already fails in the parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteRead,
    testing::Values(
        ReadCase{"White", "0 1.0 1.0 1.0\n", Outcome::Defines, '0', 1, 1, 1},
        ReadCase{"LaterLineReplaces", "a 1 0 0\na 0 0 1\n", Outcome::Defines, 'a', 0, 0, 1},
        // Symbols a pattern cannot hold: the blank, the empty cell's full stop, the zero byte.
        ReadCase{"BlankSymbol", "  1 2 3\n", Outcome::Refused, 0, 0, 0, 0},
        ReadCase{"EmptyCellSymbol", ". 1 2 3\n", Outcome::Refused, 0, 0, 0, 0},
        ReadCase{"ZeroByteSymbol", std::string("\0 1 2 3\n", 8), Outcome::Refused, 0, 0, 0, 0},
        // A Latin-1 symbol an editor saved as UTF-8 is the Latin-1 byte; beyond Latin-1 is refused.
        ReadCase{"Latin1SavedAsUtf8", "\xC3\xA9 1 2 3\n", Outcome::Defines, '\xE9', 1, 2, 3},
        ReadCase{"ControlSavedAsUtf8", "\xC2\x85 1 2 3\n", Outcome::Defines, '\x85', 1, 2, 3},
        ReadCase{"BeyondLatin1", "\xE2\x82\xAC 1 2 3\n", Outcome::Refused, 0, 0, 0, 0},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a 1 2 3\n",
                 Outcome::Defines, 'a', 1, 2, 3},
        ReadCase{"TabsAndTrailingCarriageReturn", "x\t0.5\t.25\t1.  \r\n", Outcome::Defines, 'x', 0.5f, 0.25f, 1},
        ReadCase{"ZeroByteIsWhitespace",
                 std::string("x\0"
                             "1 2 3\n",
                             8),
                 Outcome::Defines, 'x', 1, 2, 3},
        ReadCase{"LongFraction", "x 0.1176470588235294117647058823529412 0 0\n", Outcome::Defines, 'x', 30.0f / 255.0f,
                 0, 0},
        ReadCase{"EmptyLineBetweenEntries", "a 1 2 3\n\nb 1 2 3\n", Outcome::Parse, 0, 0, 0, 0},
        ReadCase{"BlankLinesAtTheEnd", "a 1 2 3\n\n \t\n\n", Outcome::Defines, 'a', 1, 2, 3},
        ReadCase{"TwoNumbers", "x 1 2\n", Outcome::Parse, 0, 0, 0, 0},
        // After the three numbers the rest of the line is a name.
        ReadCase{"FourthNumberIsAName", "x 1 2 3 4\n", Outcome::Defines, 'x', 1, 2, 3, "4"},
        ReadCase{"Name", "4 0.792 0.118 0.165 H05 Red\n", Outcome::Defines, '4', 0.792f, 0.118f, 0.165f, "H05 Red"},
        ReadCase{"NameWithoutSurroundingWhitespace", "x 1 2 3 \t 80-19001  Light  Grey \t\r\n", Outcome::Defines, 'x',
                 1, 2, 3, "80-19001  Light  Grey"},
        ReadCase{"NameAfterNoFinalLineFeed", "x 1 2 3 C01", Outcome::Defines, 'x', 1, 2, 3, "C01"},
        ReadCase{"NameNotSeparated", "x 1 2 3H05\n", Outcome::Parse, 0, 0, 0, 0},
        ReadCase{"Sign", "x -1 2 3\n", Outcome::Parse, 0, 0, 0, 0},
        ReadCase{"Exponent", "x 1e0 2 3\n", Outcome::Parse, 0, 0, 0, 0},
        ReadCase{"SymbolNotFollowedByWhitespace", "xy 1 2 3\n", Outcome::Parse, 0, 0, 0, 0},
        ReadCase{"LoneFullStop", "x . 2 3\n", Outcome::Conversion, 0, 0, 0, 0},
        ReadCase{"TwoFullStops", "x 1 2.0.0 3\n", Outcome::Conversion, 0, 0, 0, 0},
        // Many editors save the last line without its line feed.
        ReadCase{"NoFinalLineFeed", "a 0 0 0\r\nx 1 2 3", Outcome::Defines, 'x', 1, 2, 3},
        ReadCase{"NoFinalLineFeedAfterBlanks", "x 1 2 3 \r", Outcome::Defines, 'x', 1, 2, 3}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(Palette, ParseErrorNamesTheSourceAndLineAndKeepsEarlierEntries)
{
    // The second line lacks its third number. Reading stops there, so 'a' is kept and the sound
    // entry 'c' is never reached.
    TextSource source("a 0 0 0\nb 1 1\nc 1 1 1\n");
    Palette palette;
    try {
        Quilto::readPalette(source.stream, palette, "mine.txt");
        FAIL() << "no exception";
    } catch (const Quilto::PaletteLineException& e) {
        // The message is compared in full, including the blank at its end.
        EXPECT_EQ(e.message(), "mine.txt, line 2: String \"b 1 1\" could not be parsed into \"palette entry\". ");
    }
    EXPECT_FALSE(palette.isFree('a'));
    EXPECT_TRUE(palette.isFree('b'));
    EXPECT_TRUE(palette.isFree('c'));
}

TEST(Palette, ReadingClearsFirst)
{
    TextSource source("a 0 0 0\n");
    Palette palette;
    // 'z' does not occur in the text, and 'a' comes back without a name. So both a whole old entry
    // and an old name under a symbol that is used again must be gone.
    palette.set('z', Color(1.0f, 1.0f, 1.0f));
    palette.set('a', Color(1.0f, 1.0f, 1.0f), "H01 White");
    Quilto::readPalette(source.stream, palette);
    EXPECT_TRUE(palette.isFree('z'));
    EXPECT_EQ(palette.nameOf('a'), "");
}

TEST(Palette, NamesWriteBackAndCodesFindTheirSymbol)
{
    // One entry has no name, two share the code H05, and a tab ends the code SE10, so any
    // whitespace may part code and name. The tab must also survive the writing.
    const std::string text =
        "0 1 1 1 H01 White\n"
        "4 0.792 0.118 0.165 H05 Red\n"
        "5 0.5 0.5 0.5\n"
        "6 0 0 0 H05 Red again\n"
        "\xE9 0 0 1 SE10\tWild Berry\n";
    const Palette palette = readBack(text);
    EXPECT_EQ(palette.codeOf('4'), "H05");
    EXPECT_EQ(palette.codeOf('5'), "");
    EXPECT_EQ(palette.codeOf(0xE9), "SE10");
    // A code may stand under several symbols, and they come in byte order.
    EXPECT_EQ(palette.symbolsOfCode("H05"), std::vector<std::uint8_t>({'4', '6'}));
    EXPECT_EQ(palette.symbolsOfCode("SE10"), std::vector<std::uint8_t>({0xE9}));
    // Only a whole code matches: not one without its zero, a later word or the full name. The
    // empty string finds nothing, although '5' has an empty code.
    for (const char* absent : {"H5", "Red", "", "H01 White"})
        EXPECT_TRUE(palette.symbolsOfCode(absent).empty()) << absent;
}

// Six significant digits with trailing zeros dropped: 1/3 becomes 0.333333 and 254/255 becomes
// 0.996078. A component above 1 is written as it is, not clamped.
TEST(Palette, WritesDefinedSymbolsInByteOrderWithSixDigits)
{
    Palette palette;
    palette.set('b', Color(0.5f, 0.25f, 1.0f));
    palette.set('a', Color(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(write(palette), "a 0 0 0\nb 0.5 0.25 1\n");

    palette.set(0xFF, Color(254.0f / 255.0f, 1.5f, 0.125f));
    // The writer puts out a blank symbol although the reader refuses it, so this text would not
    // read back. The first blank of its line is the symbol, the second the separator.
    palette.set(' ', Color(1.0f / 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(write(palette), "  0.333333 0 0\na 0 0 0\nb 0.5 0.25 1\n\xFF 0.996078 1.5 0.125\n");
}

// The components have at most six significant digits, so the text holds them without loss. The
// symbols include a control byte and the tab, which is a valid symbol at the start of a line even
// though it separates fields elsewhere.
TEST(Palette, WrittenPaletteReadsBack)
{
    Palette palette;
    palette.set(1, Color(0.1f, 0.2f, 0.3f));
    palette.set('\t', Color(1.0f, 0.0f, 0.5f));
    palette.set('Q', Color(0.123456f, 0.654321f, 0.999999f));
    palette.set(0xFF, Color(2.0f, 0.0f, 0.75f));
    const std::string text = write(palette);
    const Palette again = read(text);
    for (std::uint32_t s = 0; s < 256; ++s) {
        // Checks the free symbols as well, so an entry that appears from nowhere fails just like
        // one that is lost.
        ASSERT_EQ(again.isFree(std::uint8_t(s)), palette.isFree(std::uint8_t(s))) << s;
        if (!palette.isFree(std::uint8_t(s))) {
            const Color c = palette.colorOf(std::uint8_t(s));
            expectColor(again.colorOf(std::uint8_t(s)), c.red(), c.green(), c.blue());
        }
    }
    EXPECT_EQ(write(again), text);
}

} // namespace

TEST(Palette, FinishesAndRangeStatementsWriteBack)
{
    // The text is in the order and form the writer uses, as it must come back byte for byte. Round
    // brackets stay part of the name, and the entry 'c' has a finish but no name.
    const std::string text =
        "title: Hama midi (5 mm)\n"
        "pitch: 2.5 mm\n"
        "board: 48\n"
        "0 1 1 1 H01 White\n"
        "M 0.98 0.97 0.93 H55 Green (Glow in the Dark) [glow]\n"
        "c 1 0 0 [translucent]\n"
        "d 0 0 1 Blue [navy]\n";
    const Palette palette = readBack(text);
    EXPECT_EQ(palette.title, "Hama midi (5 mm)");
    EXPECT_FLOAT_EQ(palette.pitchMillimetres, 2.5f);
    EXPECT_EQ(palette.boardPegs, 48u);
    EXPECT_TRUE(palette.hasFinishes());
    EXPECT_EQ(palette.nameOf('M'), "H55 Green (Glow in the Dark)");
    EXPECT_EQ(palette.finishOf('M'), "glow");
    EXPECT_EQ(palette.nameOf('c'), "");
    EXPECT_EQ(palette.finishOf('c'), "translucent");
    // Brackets that name no finish belong to the name.
    EXPECT_EQ(palette.nameOf('d'), "Blue [navy]");
    EXPECT_EQ(palette.finishOf('d'), "solid");
    EXPECT_EQ(palette.finishOf('0'), "solid");
    // A stated solid is the same as no finish, so it does not make the palette one with finishes.
    EXPECT_FALSE(read("0 1 1 1 H01 White [solid]\n").hasFinishes());
}

TEST(Palette, RangeStatementsOutOfRangeNameTheLine)
{
    for (const char* line : {"pitch: 0 mm\n", "pitch: 500\n", "board: 0\n"}) {
        TextSource source(std::string("a 0 0 0\n") + line);
        Palette palette;
        try {
            Quilto::readPalette(source.stream, palette, "mine.txt");
            ADD_FAILURE() << line;
        } catch (const Quilto::PaletteLineException& e) {
            // rfind from position 0 can match only at the start, so 0 means the message begins
            // with this text. The rest of the wording is left open.
            EXPECT_EQ(e.message().rfind("mine.txt, line 2: ", 0), 0u) << e.message();
        }
    }
}
