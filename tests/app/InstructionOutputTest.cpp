// What instruction writes where, and what it refuses, run as a real process.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace std::string_literals;
using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

// Fixture whose tests share one pattern: write input files into the test's directory, start the
// program there, then compare exit code, both output streams and the written files. The palette
// from SetUp is in place before each test body, so a test adds just its designs and any further
// palettes.
class InstructionOutput : public ::testing::Test {
protected:
    // The four palette lines cover a colour with code and name, one with neither ("b"), and the
    // quote and comma as symbols. The list tests depend on how the words after the three colour
    // values split: the first becomes the code and the rest the name.
    void SetUp() override
    {
        directory = QuiltoTest::makeTempDirectory();
        // Names with the characters a CSV field must quote.
        writeFile(directory + "/palette.txt",
                  "a 1 0 0 H05 Red, bright\nb 0 0.5 1\n\" 0.2 0.4 0.6 Quote \"q\"\n, 1 1 1 Comma\n");
    }

    QuiltoTest::RunResult run(std::vector<std::string> arguments)
    {
        // The vector is taken by value, so the subcommand goes in front of a copy and callers list
        // only what follows it.
        arguments.insert(arguments.begin(), "instruction");
        // The tests pass bare names such as "palette.txt" and read results back through directory
        // + "/...", so the program has to resolve names against this directory.
        return runQuilto(arguments, directory);
    }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no order, so without sorting, two listings of an unchanged
        // directory could compare as different.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string directory;
};

// RFC 4180 records; quoted fields may hold commas, quotes and line ends.
std::vector<std::vector<std::string>> csvRecords(const std::string& text)
{
    // Parsing starts with one record of one empty field, so records.back().back() exists before
    // the first character is read.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote, and ++i skips its second half.
            // The field """q""" thus reads as: open, quote, q, quote, close, giving "q" with its
            // quotes. This test must come before the one for a closing quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                records.back().back() += text[++i];
            else if (c == '"')
                quoted = false;
            else
                records.back().back() += c;
        } else if (c == '"')
            quoted = true;
        else if (c == ',')
            records.back().emplace_back();
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Steps over the LF so that it does not become the first character of the next record.
            // A CR or LF on its own outside quotes is kept as data.
            ++i;
            // The argument is a count: the new record starts with one empty field, ready for
            // appending.
            records.emplace_back(1);
        } else
            records.back().back() += c;
    }
    // The final CR LF has just opened a blank record, which is checked and then dropped. If the
    // text ended without CR LF, the check would fail and the record dropped would be a real one.
    EXPECT_EQ(records.back(), std::vector<std::string>(1)) << "the last record ends with CR LF";
    records.pop_back();
    return records;
}

} // namespace

// Builds a design by formula, counts its symbols independently of the program, and holds the CSV
// list against those counts. Board names join a letter for the board row and a number for the
// board column, so two by two boards give A1, A2, B1 and B2.
TEST_F(InstructionOutput, ShoppingListCountsEveryBoardsBeads)
{
    // 40 × 31: two board columns of 20 and board rows of 29 and 2 (the rest is
    // 2 of 29: under half a board, so centred: 15 and 16).
    std::string pattern = "square\n\n";
    std::map<char, unsigned> total;
    // Seven entries with "a" twice. The full stop is an empty peg and "z" is absent from the
    // palette, so the design also holds cells that must be left out of the list and cells that
    // must be warned about.
    const std::string cycle = "aab\",.z";
    for (unsigned y = 0; y < 31; ++y) {
        for (unsigned x = 0; x < 40; ++x) {
            // In row 0 the index is 3x mod 7, so the row starts with indices 0, 3, 6, 2, which are
            // a, ", z and b. The x * y term makes the step differ from row to row.
            const char symbol = cycle[(x * 3 + y * 5 + x * y) % cycle.size()];
            pattern += symbol;
            ++total[symbol];
        }
        pattern += "\n";
    }
    // The pattern already ends in a line end; the extra one makes the blank line that closes the
    // layer.
    writeFile(directory + "/design.txt", pattern + "\n");
    // The palette's own symbols are requested because the rows are looked up by symbol below; by
    // default the list shows glyphs chosen for printing.
    const auto result = run({"palette.txt", "design.txt", "-o", "list.csv", "--symbols", "palette"});
    EXPECT_EQ(result.exitCode, 0);
    // A colour missing from the palette is a warning and no failure: the exit code stays 0 and the
    // list is still written.
    EXPECT_EQ(result.err, "Warning: the palette palette.txt has no colour for \"z\" (" + std::to_string(total['z']) +
                              " cells); those cells are left empty.\n");
    auto records = csvRecords(readFile(directory + "/list.csv"));
    // Title, header and at least one bead row must exist before the code below erases and indexes
    // records.
    ASSERT_GE(records.size(), 3u);
    // The palette's name heads the list, in a row as wide as the others.
    EXPECT_EQ(records[0], (std::vector<std::string>{"palette.txt", "", "", "", "", "", "", "", "", "", "", ""}));
    // With the title gone, record 0 is the header and bead rows start at 1, which the loops below
    // count on.
    records.erase(records.begin());
    EXPECT_EQ(records[0], (std::vector<std::string>{"symbol", "code", "name", "finish", "red", "green", "blue", "total",
                                                    "A1", "A2", "B1", "B2"}));
    std::map<std::string, std::vector<std::string>> rows;
    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), records[0].size());
        rows[records[i][0]] = records[i];
        // The boards' columns add up to the total.
        unsigned sum = 0;
        // Fields 0 to 7 are the fixed columns, with the total at 7, so the boards start at 8.
        for (std::size_t board = 8; board < records[i].size(); ++board)
            sum += std::stoul(records[i][board]);
        EXPECT_EQ(std::to_string(sum), records[i][7]) << records[i][0];
    }
    // Every colour but the empty pegs, most used first.
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& [symbol, row] : rows)
        EXPECT_EQ(row[7], std::to_string(total[symbol[0]])) << symbol;
    // Starts at 2 because row 1 is the first bead row and has no predecessor but the header, whose
    // total field is no number.
    for (std::size_t i = 2; i < records.size(); ++i)
        EXPECT_GE(std::stoul(records[i - 1][7]), std::stoul(records[i][7]));
    // The number of rows was asserted above because operator[] on a missing key would yield an
    // empty vector, and begin() + 7 would then point past its end.
    EXPECT_EQ(std::vector<std::string>(rows["a"].begin(), rows["a"].begin() + 7),
              (std::vector<std::string>{"a", "H05", "Red, bright", "solid", "255", "0", "0"}));
    // Code and name stay empty for a palette line that ends after its colour. The green value 0.5
    // becomes 127.5 of 255 and is rounded up to 128.
    EXPECT_EQ(std::vector<std::string>(rows["b"].begin() + 1, rows["b"].begin() + 7),
              (std::vector<std::string>{"", "", "solid", "0", "128", "255"}));
    EXPECT_EQ(rows["\""][1], "Quote");
    EXPECT_EQ(rows["\""][2], "\"q\"");
    EXPECT_EQ(rows[","][1], "Comma");
    EXPECT_EQ(std::vector<std::string>(rows["z"].begin() + 1, rows["z"].begin() + 7),
              (std::vector<std::string>{"", "not in the palette", "", "", "", ""}));
    // The quoting itself, as written.
    EXPECT_NE(readFile(directory + "/list.csv").find("\r\n\"\"\"\",Quote,\"\"\"q\"\"\",solid,51,102,153,"),
              std::string::npos);
}

TEST_F(InstructionOutput, LatexGoesToTheStandardOutputOrATexFile)
{
    writeFile(directory + "/design.txt", "square\n\nab\n\n");
    const auto console = run({"palette.txt", "design.txt", "--mirror"});
    ASSERT_EQ(console.exitCode, 0);
    // The upper-case extension shows that letter case does not matter in choosing the document.
    const auto file = run({"palette.txt", "design.txt", "--mirror", "-o", "doc.TEX"});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.out, "");
    // The file must hold the same bytes as the console run, so the destination has no influence on
    // the document.
    EXPECT_EQ(readFile(directory + "/doc.TEX"), console.out);
}

TEST_F(InstructionOutput, RefusesWhatItCannotWriteAndWritesNothing)
{
    writeFile(directory + "/design.txt", "square\n\nab\n\n");
    // One refused call: the arguments added after palette and design, and the complete text
    // expected on the error stream.
    struct Case {
        std::vector<std::string> options;
        std::string err;
    };
    // Two cases end in this list, so it is written once; order and punctuation are part of the
    // expected message.
    const std::string names =
        "white, black, gray, lightgray, darkgray, red, green, blue, cyan, magenta, yellow, "
        "brown, orange, pink, purple, violet, olive, teal, lime";
    // Pitch and background are checked before they enter LaTeX source, so text that closes a group
    // and adds a command is refused. Mixtures such as red!30 have valid syntax, but with a .pdf
    // output the guide accepts plain names from its list alone, and "Red" shows that letter case
    // counts.
    const Case cases[] = {
        {{"-o", "guide.doc"}, "Output guide.doc: the extension chooses the document, .pdf, .csv or .tex.\n"},
        {{"-o", "guide"}, "Output guide: the extension chooses the document, .pdf, .csv or .tex.\n"},
        {{"-o", "design.txt.d/x"}, "Output design.txt.d/x: the extension chooses the document, .pdf, .csv or .tex.\n"},
        {{"--pitch", "4mm}\\input{private.txt}%"},
         "Pitch 4mm}\\input{private.txt}% is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "-4mm", "-o", "g.pdf"}, "Pitch -4mm is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "0mm"}, "Pitch 0mm is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "nan"}, "Pitch nan is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "abc", "-o", "g.tex"}, "Pitch abc is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "5 mm"}, "Pitch 5 mm is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "5px"}, "Pitch 5px is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--pitch", "1e3mm"}, "Pitch 1e3mm is no positive length in mm, cm, in, pt or bp.\n"},
        {{"--background", "red}\\input{x}"},
         "Background red}\\input{x} is no colour name: letters, or names mixed with percentages as in red!30!blue.\n"},
        {{"--background", "red!"},
         "Background red! is no colour name: letters, or names mixed with percentages as in red!30!blue.\n"},
        {{"--background", "30!red"},
         "Background 30!red is no colour name: letters, or names mixed with percentages as in red!30!blue.\n"},
        {{"--background", "red!30", "-o", "g.pdf"},
         "Background red!30 is no colour the guide knows; it takes " + names + ".\n"},
        {{"--background", "Red", "-o", "g.csv"},
         "Background Red is no colour the guide knows; it takes " + names + ".\n"},
        {{"--paper", "a3", "-o", "g.pdf"}, "Paper a3 is neither a4 nor letter.\n"},
        {{"--board", "0", "-o", "g.pdf"}, "Board size must be at least 1.\n"},
        // Inputs whose names are outputs' names.
        {{"design.csv", "-o", "design.csv"}, "Output design.csv is the input design.csv; nothing was written.\n"},
        {{"-o", "./palette.txt.pdf"}, "Output ./palette.txt.pdf is the input palette.txt.pdf; nothing was written.\n"},
    };
    // These two inputs carry extensions that are valid for outputs, so their cases can fail only
    // for naming an input as the output. "./palette.txt.pdf" also shows that a different spelling
    // of the same path is recognised.
    writeFile(directory + "/design.csv", "square\n\nab\n\n");
    writeFile(directory + "/palette.txt.pdf", readFile(directory + "/palette.txt"));
    // Taken after the last input is written; a file created later in the set-up would make every
    // comparison in the loop fail.
    const std::vector<std::string> before = files();
    for (const Case& c : cases) {
        // The case that writes to ./palette.txt.pdf needs that file as its palette. options[1] is
        // read only after "-o", so a case starting with "-o" must also hold a value.
        std::vector<std::string> arguments{
            c.options[0] == "-o" && c.options[1] == "./palette.txt.pdf" ? "palette.txt.pdf" : "palette.txt",
            "design.txt"};
        // Since design.txt already stands in front, the "design.csv" in a case's options becomes a
        // second pattern.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = run(arguments);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(files(), before) << c.err;
    }
    // The loop compares file names only, so the content of the endangered input is read back here.
    EXPECT_EQ(readFile(directory + "/design.csv"), "square\n\nab\n\n");
}

TEST_F(InstructionOutput, CheckedLatexOptionsStillGoIntoTheDocument)
{
    writeFile(directory + "/design.txt", "square\n\nab\n\n");
    // The accepted forms include a number without leading digit (.25in) and one with nothing after
    // the point (5.mm).
    for (const std::string pitch : {"4.5mm", "0.5cm", ".25in", "12pt", "14bp", "5.mm"}) {
        const auto result = run({"palette.txt", "design.txt", "--pitch", pitch, "--background", "red!30!blue!50"});
        EXPECT_EQ(result.exitCode, 0) << pitch << result.err;
        // The pitch must appear exactly as typed, not converted. The sign before y turns the
        // drawing over, since TikZ counts y upwards while pattern rows run downwards.
        EXPECT_NE(result.out.find("[x=" + pitch + ",y=-" + pitch + ","), std::string::npos) << pitch;
        EXPECT_NE(result.out.find("fill=red!30!blue!50}"), std::string::npos);
    }
}

TEST_F(InstructionOutput, SymbolsThePaletteLacksAreNamedOnceAndLeftEmpty)
{
    // Three cells of "H", one of 0xE9 and one empty peg: the empty peg is no missing colour.
    writeFile(directory + "/design.txt", "square\n\naHH\nH\xE9.\n\n");
    // A byte outside ASCII is named by its hex value, and one cell takes the singular. All three
    // runs below must print this same line.
    const std::string warning =
        "Warning: the palette palette.txt has no colour for \"H\" (3 cells), 0xE9 (1 cell); "
        "those cells are left empty.\n";
    const auto latex = run({"palette.txt", "design.txt"});
    EXPECT_EQ(latex.exitCode, 0);
    EXPECT_EQ(latex.err, warning);
    // Without a colour there must be neither a definition nor a bead that refers to one, or LaTeX
    // would stop at an unknown name.
    EXPECT_EQ(latex.out.find("color_H"), std::string::npos);
    const auto guide = run({"palette.txt", "design.txt", "-o", "guide.pdf"});
    EXPECT_EQ(guide.exitCode, 0);
    EXPECT_EQ(guide.err, warning);
    EXPECT_FALSE(readFile(directory + "/guide.pdf").empty());
    // Calls runQuilto directly because run() would put "instruction" in front of the other
    // subcommand.
    const auto show = runQuilto({"show", "palette.txt", "design.txt", "shown.ppm", "-s", "1"}, directory);
    EXPECT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.err, warning);
    // The lacking cells show the background, as before: the top row is the file's first, "aHH".
    const std::string image = readFile(directory + "/shown.ppm");
    // The header is 3 + 2 + 2 + 4 = 11 bytes long, so pixel data starts at offset 11 with three
    // bytes per pixel. Offset 11 + 9 is the fourth pixel, the last of the top row.
    ASSERT_EQ(image.substr(0, 11), "P6\n4\n3\n255\n");
    // The s suffix keeps the zero bytes; as a plain C string the literal would end after 0xFF.
    EXPECT_EQ(image.substr(11, 3), "\xFF\x00\x00"s);
    EXPECT_EQ(image.substr(11 + 9, 3), std::string(3, char(127)));

    writeFile(directory + "/complete.txt", "square\n\nab\n\n");
    EXPECT_EQ(run({"palette.txt", "complete.txt"}).err, "");
}

TEST_F(InstructionOutput, BoardRowsPastZAreLetteredAsSpreadsheetsDo)
{
    // One column of 28 rows on boards of one peg.
    std::string pattern = "square\n\n";
    for (int row = 0; row < 28; ++row)
        pattern += "a\n";
    writeFile(directory + "/design.txt", pattern + "\n");
    const auto result = run({"palette.txt", "design.txt", "--board", "1", "-o", "list.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Eight fixed columns and 28 boards make 36 fields, and so 35 = 7 + 28 commas after the single
    // title field.
    std::string header = "palette.txt" + std::string(7 + 28, ',') + "\r\nsymbol,code,name,finish,red,green,blue,total";
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        header += std::string(",") + letter + "1";
    // A to Z name 26 board rows, so rows 27 and 28 become AA and AB.
    header += ",AA1,AB1\r\n";
    EXPECT_EQ(readFile(directory + "/list.csv").substr(0, header.size()), header);
}

// The list opens in a spreadsheet as UTF-8 and with nothing run as a formula.
TEST_F(InstructionOutput, ListIsUtf8AndRunsNoFormula)
{
    // Latin-1 symbols, a UTF-8 name, a Latin-1 name and fields that start like formulas.
    writeFile(directory + "/latin.txt",
              "\xC0 1 0 0 R1 Ros\xC3\xA9\n= 0 1 0 =SUM(A1) @home\n+ 0 0 1 -B2 Bl\xE9 [pearl]\n");
    // "=" is used three times, 0xC0 twice and "+" once, which fixes the order of the rows expected
    // below.
    writeFile(directory + "/design.txt", "square\n\n\xC0\xC0=\n+==\n\n");
    const auto result = run({"latin.txt", "design.txt", "-o", "list.csv", "--symbols", "palette"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = readFile(directory + "/list.csv");
    // Latin-1 bytes become UTF-8 (0xC0 to C3 80, 0xE9 to C3 A9), while the name already in UTF-8
    // is not encoded twice. Fields starting with =, +, - or @ get an apostrophe, and the bracketed
    // word moves from the name to the finish column.
    EXPECT_EQ(text,
              "latin.txt,,,,,,,,\r\n"
              "symbol,code,name,finish,red,green,blue,total,A1\r\n"
              "'=,'=SUM(A1),'@home,solid,0,255,0,3,3\r\n"
              "\xC3\x80,R1,Ros\xC3\xA9,solid,255,0,0,2,2\r\n"
              "'+,'-B2,Bl\xC3\xA9,pearl,0,0,255,1,1\r\n");
}

// A brand range's list names the range and each bead's finish.
TEST_F(InstructionOutput, BrandRangeListNamesTheRangeAndFinishes)
{
    writeFile(directory + "/design.txt", "square\n\n0M\n\n");
    const auto result = run({"brands/hama-midi.txt", "design.txt", "-o", "list.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The title is the range's own name here, where other palettes show their file name. The first
    // column holds the printed glyphs 2 and 3, not the design's 0 and M, as --symbols is not
    // given.
    EXPECT_EQ(readFile(directory + "/list.csv"),
              "Hama midi (5 mm),,,,,,,,\r\n"
              "symbol,code,name,finish,red,green,blue,total,A1\r\n"
              "2,H01,White,solid,229,236,241,1,1\r\n"
              "3,H55,Green (Glow in the Dark),glow,250,248,237,1,1\r\n");
}

// Glyphs that print alike; no two symbols of a guide may come from one group.
const std::vector<std::string> confusable = {
    "0OoQD", "1lIi|!j", "'`\"", "cC", "sS5$", "zZ2", "8B&",  "6Gb",  "9gq",
    "uUvVY", "wW",      "kK",   "xX", "pP",   "-~_", "([{<", ")]}>", ".,:;",
};

std::size_t groupOf(char glyph)
{
    // The groups share no glyph, so the first match is the only one.
    for (std::size_t g = 0; g < confusable.size(); ++g)
        if (confusable[g].find(glyph) != std::string::npos)
            return g;
    // A glyph in no group gets a number of its own behind the 18 groups: "a" is 18 + 97 = 115. The
    // cast keeps bytes from 0x80 up from turning negative and landing among the groups.
    return confusable.size() + std::uint8_t(glyph);
}

// Two labels look alike where each glyph looks like the other's.
bool lookAlike(const std::string& a, const std::string& b)
{
    // Labels of different length can be told apart. For equal lengths each position must match:
    // "O1" looks like "0l" but not like "1O". Identical labels count as alike too, so the test
    // below also catches duplicates.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (groupOf(a[i]) != groupOf(b[i]))
            return false;
    return true;
}

TEST_F(InstructionOutput, PrintedSymbolsAreDistinctAndGoMostUsedFirst)
{
    // 50 colours, the palette's own look-alikes among them, colour i used 50 - i times.
    const std::string symbols = "0O1lIi'`cCsS5zZ28B6Gb9guUvVwWkKxXpP-~_([{)]},:;aeh";
    // The counts 50 - i depend on this length; a longer string would bring them to zero and below.
    ASSERT_EQ(symbols.size(), 50u);
    std::string palette, row;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // The code X0, X1 and so on records the colour's position, which identifies it in the list
        // even though its symbol is replaced there.
        palette += std::string(1, symbols[i]) + " 0.5 0.5 0.5 X" + std::to_string(i) + " Grey\n";
        // Every count is different, so no tie can blur the order. The row is 50 + 49 + ... + 1 =
        // 1275 cells long, which fits on one board of 2000.
        row += std::string(50 - i, symbols[i]);
    }
    writeFile(directory + "/fifty.txt", palette);
    writeFile(directory + "/design.txt", "square\n\n" + row + "\n\n");
    const auto result = run({"fifty.txt", "design.txt", "-o", "list.csv", "--board", "2000"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto records = csvRecords(readFile(directory + "/list.csv"));
    ASSERT_GE(records.size(), 2 + symbols.size());
    std::vector<std::string> printed;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Title and header come first, hence the offset of 2.
        const std::vector<std::string>& record = records[2 + i];
        // Most used first, each with its code.
        EXPECT_EQ(record[1], "X" + std::to_string(i));
        // One glyph while the set lasts, then two.
        EXPECT_EQ(record[0].size(), i < 29 ? 1u : 2u) << record[0];
        printed.push_back(record[0]);
    }
    // Compares each unordered pair once, 50 * 49 / 2 = 1225 in all.
    for (std::size_t a = 0; a < printed.size(); ++a)
        for (std::size_t b = a + 1; b < printed.size(); ++b)
            EXPECT_FALSE(lookAlike(printed[a], printed[b])) << printed[a] << " and " << printed[b];
    // The palette's own symbols when asked for.
    ASSERT_EQ(run({"fifty.txt", "design.txt", "-o", "list.csv", "--board", "2000", "--symbols", "palette"}).exitCode,
              0);
    records = csvRecords(readFile(directory + "/list.csv"));
    // Of these symbols "-" is the one that could start a formula, so it alone carries the
    // apostrophe.
    for (std::size_t i = 0; i < symbols.size(); ++i)
        EXPECT_EQ(records[2 + i][0], (symbols[i] == '-' ? "'" : "") + std::string(1, symbols[i])) << i;
    const auto refused = run({"fifty.txt", "design.txt", "-o", "list.csv", "--symbols", "mine"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Symbols mine are neither print nor palette.\n");
}
