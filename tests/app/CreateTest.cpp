// The create command run as a real process.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace QuiltoTest;

TEST(CreateTest, EmptyPatternsOfEveryType)
{
    // In the hex text a blank follows each cell in even rows and precedes it in odd ones. A circle
    // has one line per ring, the centre and then 6 cells times the ring number, so size 3 gives 1,
    // 6 and 12 cells. Size 0 leaves the type line and two empty lines, spelled out here as they
    // are.
    const struct {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"square", "3"}, patternText("square", {"...", "...", "..."})},
        {{"hex", "2", "--fill", "w"}, patternText("hex", {"w w ", " w w"})},
        {{"circle", "1", "--fill", "x"}, patternText("circle", {"x"})},
        {{"circle", "3", "--fill", "x"}, patternText("circle", {"x", "xxxxxx", "xxxxxxxxxxxx"})},
        {{"square", "0"}, "square\n\n\n"},
        {{"hex", "0"}, "hex\n\n\n"},
        {{"circle", "0"}, "circle\n\n\n"},
        // An empty fill text fills with '.', a longer one with its first byte.
        {{"square", "2", "--fill", ""}, patternText("square", {"..", ".."})},
        {{"square", "2", "--fill", "ab"}, patternText("square", {"aa", "aa"})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"create"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = runQuilto(arguments);
        EXPECT_EQ(result.exitCode, 0) << c.arguments[0] << result.err;
        EXPECT_EQ(result.out, c.expected) << c.arguments[0] << " " << c.arguments[1];
    }
}

TEST(CreateTest, WritesToTheNamedFile)
{
    const std::string directory = makeTempDirectory();
    RunResult result = runQuilto({"create", "square", "2", "-o", directory + "/p.txt", "--fill", "k"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(directory + "/p.txt"), patternText("square", {"kk", "kk"}));

    // Missing folders are not created; the message names both the file and the folder that is not
    // there.
    result = runQuilto({"create", "square", "2", "-o", directory + "/missing/p.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "Failed to open " + directory + "/missing/p.txt: there is no folder " + directory + "/missing\n");
}

TEST(CreateTest, RefusedArguments)
{
    RunResult result = runQuilto({"create", "octagon", "3"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Pegboard type octagon is not supported. \n");
    EXPECT_EQ(result.out, "");

    result = runQuilto({"create"});
    EXPECT_EQ(result.exitCode, 1);
    // The expected text is exactly 40 characters long, so the number has to change along with it.
    // The rest of the message is left open.
    EXPECT_EQ(result.err.substr(0, 40), "The required value 'type' was not assign");

    result = runQuilto({"create", "square", "x3"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("ConversionException"), std::string::npos) << result.err;
}

TEST(CreateTest, HelpShowsThePegboardTypes)
{
    // The help request must win over the missing type and size, which on their own end with exit
    // code 1 as tested above.
    const RunResult result = runQuilto({"create", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("  type size     pegboard types are square | hex | circle \n"), std::string::npos)
        << result.out;
}

// A size × size square layer of fill with rows placed from column and row offset on.
std::vector<std::string> placed(unsigned size, char fill, const std::vector<std::string>& rows, unsigned offset)
{
    std::vector<std::string> result(size, std::string(size, fill));
    // Each replace takes out as many characters as it puts in, so the rows keep their width. The
    // offset plus the rows' number or length must not exceed size: 16 rows at offset 2 cover rows
    // 2 to 17 of 20.
    for (std::size_t y = 0; y < rows.size(); ++y)
        result[offset + y].replace(offset, rows[y].size(), rows[y]);
    return result;
}

TEST(CreateTest, ReshapeLaysThePatternsCentreOnCentre)
{
    const std::string directory = makeTempDirectory();
    // The letters advance along both axes, so a shift by one row or one column shows. The sum x +
    // y reaches 30, and from 26 on it wraps around to 'A'.
    std::vector<std::string> sixteen(16);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            sixteen[y] += char('A' + (x + y) % 26);
    writeFile(directory + "/in.txt", patternText("square", {"abc", "def", "ghi"}));
    writeFile(directory + "/small.txt", patternText("square", {"ab", "cd"}));
    writeFile(directory + "/sixteen.txt", patternText("square", sixteen));
    writeFile(directory + "/hex3.txt", patternText("hex", {"a b c ", " d e f", "g h i "}));
    writeFile(directory + "/hex2.txt", patternText("hex", {"a b ", " c d"}));
    writeFile(directory + "/circle2.txt", patternText("circle", {"a", "bcdefg"}));
    // The margins are (4 - 2) / 2 = 1 and (20 - 16) / 2 = 2 cells a side, while a circle keeps its
    // rings from the centre and gains an outer one of plain fill. On the hex board made from a
    // square pattern e appears twice: when the grids differ, two cells can share one nearest input
    // cell.
    const struct {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        // Same size: every bead is kept, also those on the far edges of the input's box.
        {{"square", "3", "--fill", "x", "--reshape", "in.txt"}, patternText("square", {"abc", "def", "ghi"})},
        {{"hex", "3", "--fill", "x", "--reshape", "hex3.txt"}, patternText("hex", {"a b c ", " d e f", "g h i "})},
        {{"circle", "2", "--fill", "x", "--reshape", "circle2.txt"}, patternText("circle", {"a", "bcdefg"})},
        // Larger boards: the whole input, centred.
        {{"square", "4", "--fill", "x", "--reshape", "small.txt"},
         patternText("square", {"xxxx", "xabx", "xcdx", "xxxx"})},
        {{"square", "20", "--fill", "x", "--reshape", "sixteen.txt"},
         patternText("square", placed(20, 'x', sixteen, 2))},
        {{"hex", "6", "--fill", "x", "--reshape", "hex2.txt"},
         patternText("hex",
                     {"x x x x x x ", " x x x x x x", "x x a b x x ", " x x c d x x", "x x x x x x ", " x x x x x x"})},
        {{"circle", "3", "--fill", "x", "--reshape", "circle2.txt"},
         patternText("circle", {"a", "bcdefg", "xxxxxxxxxxxx"})},
        // Another type: each cell takes the input cell nearest to it.
        {{"hex", "2", "--fill", "x", "--reshape", "in.txt"}, patternText("hex", {"d e ", " e f"})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"create"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The second argument is the working directory of the run, where the bare file names after
        // --reshape are found.
        const RunResult result = runQuilto(arguments, directory);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Index 5 is the input file, so each case has to keep the order type, size, --fill,
        // symbol, --reshape, file.
        EXPECT_EQ(result.out, c.expected) << c.arguments[0] << " " << c.arguments[1] << " " << c.arguments[5];
    }
}

TEST(CreateTest, ReshapeFailures)
{
    const std::string directory = makeTempDirectory();
    RunResult result = runQuilto({"create", "square", "2", "--reshape", directory + "/none.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open " + directory + "/none.txt: there is no such file\n");
    EXPECT_EQ(result.out, "");

    // A pattern without layers has nothing to reshape.
    for (const char* text : {"square\n\n", ""}) {
        // The first text has a type line but no layer, the second is a wholly empty file; both
        // must end in the same message.
        writeFile(directory + "/empty.txt", text);
        result = runQuilto({"create", "square", "2", "--reshape", "empty.txt", "-o", "out.txt"}, directory);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Pattern empty.txt holds no layer.\n");
        EXPECT_EQ(result.out, "");
        // A failed run must leave no output file behind. The directory is fresh, so one found here
        // could only come from these runs.
        EXPECT_FALSE(std::ifstream(directory + "/out.txt").good());
    }
}

TEST(CreateTest, InputsWhoseLastLineHasNoLineFeed)
{
    const std::string directory = makeTempDirectory();
    // The row "cd" is ended by the end of the file alone and must still count as a row.
    writeFile(directory + "/pattern.txt", "square\n\nab\ncd");
    // The first entry ends with a carriage return and a line feed, the second with nothing. Both
    // must be read, so the carriage return may not spoil the last number.
    writeFile(directory + "/palette.txt", "a 0 0 0\r\nb 0 0 1");
    RunResult result = runQuilto({"create", "square", "2", "--reshape", "pattern.txt"}, directory);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, patternText("square", {"ab", "cd"}));

    result = runQuilto({"create", "square", "2", "--fill-palette", "palette.txt"}, directory);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, patternText("square", {"ab", ".."}));
}

TEST(CreateTest, PaletteFillListsTheDefinedSymbols)
{
    const std::string directory = makeTempDirectory();
    // Written in the order w, b, a, while the expected fill is a, b, w: symbols are listed by
    // value, not by their place in the file.
    writeFile(directory + "/abw.txt", paletteText({{'w', 255, 255, 255}, {'b', 0, 0, 255}, {'a', 0, 0, 0}}));
    // Where char is signed, '\xff' is negative and would sort before a. Expecting a first requires
    // that symbols are ordered as unsigned bytes.
    writeFile(directory + "/last.txt", paletteText({{'\xff', 1, 2, 3}, {'a', 0, 0, 0}}));
    writeFile(directory + "/in.txt", patternText("square", {"abc", "def", "ghi"}));
    const struct {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{"square", "2", "--fill-palette", directory + "/abw.txt"}, patternText("square", {"ab", "w."})},
        // Symbol 255 comes last and ends the fill.
        {{"square", "2", "--fill-palette", directory + "/last.txt"}, patternText("square", {"a\xff", ".."})},
        // Fewer cells than symbols cut the list short.
        {{"square", "1", "--fill-palette", directory + "/abw.txt"}, patternText("square", {"a"})},
        // The palette fill overwrites the first reshaped cells.
        {{"square", "3", "--reshape", directory + "/in.txt", "--fill-palette", directory + "/abw.txt"},
         patternText("square", {"abw", "def", "ghi"})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"create"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = runQuilto(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.expected) << c.arguments[1];
    }
    // For a missing palette only the exit code and the empty standard output are fixed here, not
    // the wording of the error.
    const RunResult result = runQuilto({"create", "square", "2", "--fill-palette", directory + "/none.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
}

TEST(CreateTest, BuiltinPaletteFill)
{
    // The built-in IKEA palette defines a, b, g, n, o, p, r, u, w and y.
    const RunResult result = runQuilto({"create", "square", "4", "--fill-palette", "palettes/ikea.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The ten symbols take two rows of four and two cells of the third, which leaves six cells
    // with the default fill.
    EXPECT_EQ(result.out, patternText("square", {"abgn", "opru", "wy..", "...."}));
}

// Small patterns of every type reshaped onto boards of their type at least as
// large: each bead lands on the board once, whatever the parity of the sizes,
// and a layer of one row or column is no exception.
TEST(CreateTest, ReshapeKeepsEveryBeadOfSmallPatterns)
{
    const std::string directory = makeTempDirectory();
    // side is the smallest board size that covers the input: the longer of width and height, or
    // the number of rings.
    struct Input {
        std::string type, text;
        unsigned side;
    };
    std::vector<Input> inputs;
    char next = 'A';
    // Hands out consecutive letters through the reference to next, which is reset for each
    // pattern. The largest pattern has 1 + 6 + 12 = 19 beads and ends at 'S', so the beads of a
    // pattern are distinct and none of them equals the fill '#'.
    const auto symbol = [&next] { return next++; };
    // The beads of a pattern file, sorted: every byte after the type line but
    // line ends, blanks and the fill.
    const auto beadsOf = [](const std::string& text) {
        std::string beads;
        // Starting at the first line feed drops the type name, whose letters would otherwise count
        // as beads.
        for (const char c : text.substr(text.find('\n')))
            if (c != '\n' && c != ' ' && c != '#')
                beads += c;
        // Sorting forgets the positions but keeps the counts, so a lost bead and a doubled one
        // both make the strings differ.
        std::sort(beads.begin(), beads.end());
        return beads;
    };
    // Naming the type std::string makes the comparison below one of text; with auto it would be a
    // pointer.
    for (const std::string type : {"square", "hex"})
        for (unsigned w = 1; w <= 3; ++w)
            for (unsigned h = 1; h <= 3; ++h) {
                next = 'A';
                std::vector<std::string> rows(h);
                // A cell calls symbol() once, in whichever branch is taken. The braces list the
                // characters of the string; round brackets would read the first one as a repeat
                // count.
                for (unsigned y = 0; y < h; ++y)
                    for (unsigned x = 0; x < w; ++x)
                        rows[y] += type == "square" ? std::string(1, symbol())
                                   : y % 2 == 0     ? std::string{symbol(), ' '}
                                                    : std::string{' ', symbol()};
                inputs.push_back({type, patternText(type, rows), std::max(w, h)});
            }
    for (unsigned rings = 1; rings <= 3; ++rings) {
        next = 'A';
        std::vector<std::string> rows(rings);
        // Ring 0 would get 6 * 0 = 0 cells, so the maximum with 1 gives the centre its single
        // bead.
        for (unsigned ring = 0; ring < rings; ++ring)
            for (unsigned k = 0; k < std::max(1u, 6 * ring); ++k)
                rows[ring] += symbol();
        inputs.push_back({"circle", patternText("circle", rows), rings});
    }
    for (const Input& input : inputs) {
        writeFile(directory + "/in.txt", input.text);
        // The sizes exceed side by 0, 1 and 2, so an input meets boards of the same and of the
        // other parity. The 18 square and hex inputs and 3 circles make 63 runs.
        for (unsigned size = input.side; size <= input.side + 2; ++size) {
            const RunResult result = runQuilto(
                {"create", input.type, std::to_string(size), "--fill", "#", "--reshape", "in.txt"}, directory);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(beadsOf(result.out), beadsOf(input.text)) << input.type << " onto " << size << ":\n"
                                                                << input.text << result.out;
        }
    }
}
