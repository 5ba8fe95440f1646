// The instruction document, run as a real process and compared byte for byte.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

// The rest of a layer picture's option list, from after x and y to its closing bracket. It and
// usageStyle must stay above twoCellDocument: strings in one file are initialised in order of
// definition, and the document is joined from both.
const std::string layerStyle =
    "background rectangle/.style={fill=white},show background rectangle,cross/.style={cross out, draw=black, "
    "rotate=45, minimum size=2*(#1-\\pgflinewidth), inner sep=0pt,outer sep=0pt},cross/.default={0.8mm},"
    "bead/.style={circle, line width=0.2*5mm, inner sep=0pt, minimum size=0.7*5mm},outline/.style={circle, "
    "draw=black, line width=0.3*5mm, inner sep=0pt, minimum size=0.7*5mm}]\n";
// The opening line of a usage list, used for a layer's list and for the total. It has no x and y
// and no cross style, as a list has no grid.
const std::string usageStyle =
    "\\begin{tikzpicture}[background rectangle/.style={fill=white},show background rectangle,bead/.style={circle, "
    "line width=0.2*5mm, inner sep=0pt, minimum size=0.7*5mm},outline/.style={circle, draw=black, line "
    "width=0.3*5mm, inner sep=0pt, minimum size=0.7*5mm}]\n";

// A square 2 × 1 layer holding a defined symbol and a free one.
const std::string twoCellDocument =
    "\\documentclass{article}\n"
    "\\usepackage{tikz}\n"
    "\\usepackage{framed}\n"
    "\\usepackage{geometry}\n"
    "\\usetikzlibrary{matrix}\n"
    "\\usetikzlibrary{backgrounds}\n"
    "\\usetikzlibrary{shapes.misc}\n"
    "\\pagenumbering{gobble}\n"
    "\n"
    "\\geometry{a4paper,total={170mm,257mm},left=20mm,top=20mm}\n"
    "\\begin{document}\n"
    "\n"
    "\\begin{framed}\n"
    "\\begin{center}\n"
    "\\begin{tikzpicture}[x=5mm,y=-5mm," +
    layerStyle +
    "\n"
    "% Palette. \n"
    "\\definecolor{color_a}{rgb}{1,0.5,0}\n"
    "\n"
    "\n"
    "% Draw beads in center of grid cells. \n"
    "\\begin{scope}[shift={(0.5, 0.5)}]\n"
    "\\node [cross] at (0, 0) {};\n"
    "\\node [outline] at (0, 0) {}; \\node [bead,draw=color_a] at (0, 0) {};\n"
    "\\node [cross] at (1, 0) {};\n"
    "\n"
    "\\end{scope}\n"
    "\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\n"
    "\\begin{center}\n" +
    usageStyle +
    "\n"
    "% Palette. \n"
    "\\definecolor{color_a}{rgb}{1,0.5,0}\n"
    "\n"
    "\n"
    "% Usage. \n"
    "\\matrix (magic) [matrix of nodes,column sep=1 mm,row sep=1 mm]\n"
    "{\n"
    "\\node [outline] at (0, 0) {}; \\node [bead,draw=color_a,label={right:1}] at (0, 0) {}; \\\\\n"
    "};\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\\end{framed}\n"
    "\n"
    "\\pagebreak\n"
    "\\begin{framed}\n"
    "Total usage\n"
    "\\begin{center}\n" +
    usageStyle +
    "\n"
    "% Palette. \n"
    "\\definecolor{color_a}{rgb}{1,0.5,0}\n"
    "\n"
    "\n"
    "% Usage. \n"
    "\\matrix (magic) [matrix of nodes,column sep=1 mm,row sep=1 mm]\n"
    "{\n"
    "\\node [outline] at (0, 0) {}; \\node [bead,draw=color_a,label={right:1}] at (0, 0) {}; \\\\\n"
    "};\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\\end{framed}\n"
    "\\end{document}\n";

// Fixture for tests that read the LaTeX from the standard output. file() writes an input and hands
// back its name, instruction() runs the program on such names in the same directory, and
// occurrences() and usageLines() then take the captured text apart.
class InstructionCommand : public ::testing::Test {
protected:
    void SetUp() override { directory = QuiltoTest::makeTempDirectory(); }

    // Returning the bare name lets a test create its inputs inside the argument list itself; they
    // are all written before instruction() starts the program.
    std::string file(const std::string& name, const std::string& content)
    {
        writeFile(directory + "/" + name, content);
        return name;
    }

    QuiltoTest::RunResult instruction(std::vector<std::string> arguments)
    {
        // Changes the by-value copy, so the caller's list is untouched.
        arguments.insert(arguments.begin(), "instruction");
        return runQuilto(arguments, directory);
    }

    std::string directory;
};

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count as well: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The lines between the usage matrix's opening brace and its end, one per entry.
std::vector<std::string> usageLines(const std::string& document, std::size_t page)
{
    // Pages count from 0 in document order, one usage matrix a page, with the total last. The page
    // must exist: after a failed find, at + 1 wraps round to 0 and the search starts again from
    // the top.
    std::size_t at = 0;
    for (std::size_t i = 0; i <= page; ++i)
        at = document.find("\\matrix (magic)", at + 1);
    // The + 2 skips the brace and its line end, so the first entry starts at begin.
    const std::size_t begin = document.find("{\n", at) + 2;
    // Entries contain "};" too, but followed by a blank; only the closing line has the line end
    // directly behind it. In an empty matrix begin equals end, and the loop below yields no lines.
    const std::size_t end = document.find("};\n", begin);
    std::vector<std::string> lines;
    for (std::size_t line = begin; line < end;) {
        const std::size_t next = document.find('\n', line);
        lines.push_back(document.substr(line, next - line));
        line = next + 1;
    }
    return lines;
}

} // namespace

TEST_F(InstructionCommand, WritesTheDocumentOfOneLayer)
{
    const auto result = instruction({file("p.txt", "a 1 0.5 0\n"), file("a.txt", "square\n\na.\n\n")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The whole document is compared, so a change to any template text shows up here first. The
    // free cell at (1, 0) adds a cross but no bead, and both lists count 1.
    EXPECT_EQ(result.out, twoCellDocument);
}

TEST_F(InstructionCommand, OptionsGoIntoEveryPlaceholder)
{
    const std::string palette = file("p.txt", "a 1 0.5 0\n");
    const std::string pattern = file("a.txt", "square\n\na.\n\n");
    const auto plain = instruction({palette, pattern});
    EXPECT_NE(plain.out.find("\\begin{tikzpicture}[x=5mm,y=-5mm,"), std::string::npos);

    // The typical call: options after the file names.
    const auto styled = instruction({palette, pattern, "--pitch", "4.5mm", "--mirror", "--background", "yellow"});
    EXPECT_EQ(styled.exitCode, 0) << styled.err;
    // Mirroring negates the x unit alone; the cell coordinates and the y unit stay as they were.
    EXPECT_NE(styled.out.find("\\begin{tikzpicture}[x=-4.5mm,y=-4.5mm,"), std::string::npos);
    // One fill for each picture: the layer, its usage list and the total.
    EXPECT_EQ(occurrences(styled.out, "fill=yellow"), 3u);
    // x and y of the layer picture give two, and the bead and outline styles use the pitch four
    // times in each of the three pictures: 2 + 4 * 3 = 14.
    EXPECT_EQ(occurrences(styled.out, "4.5mm"), 2u + 4u * 3u);
    // "4.5mm" itself contains "5mm", so equal counts mean that no default pitch of 5mm is left
    // over.
    EXPECT_EQ(occurrences(styled.out, "5mm"), occurrences(styled.out, "4.5mm"));
    // Looks for the opening of a placeholder that was not replaced.
    EXPECT_EQ(styled.out.find("$("), std::string::npos);
    // Putting the options first and in another order must not change a byte.
    const auto first = instruction({"--mirror", "--pitch", "4.5mm", "--background", "yellow", palette, pattern});
    EXPECT_EQ(first.out, styled.out);
}

TEST_F(InstructionCommand, EmptyArgumentPassesAPatternNamedLikeAnOption)
{
    const std::string palette = file("p.txt", "a 1 0.5 0\n");
    const std::string pattern = file("a.txt", "square\n\na.\n\n");
    // Creates a pattern file whose name is literally that of an option.
    file("--mirror", "square\n\naa\n\n");
    // Arguments after the empty one are file names even when they start with dashes.
    const auto result = instruction({palette, pattern, "", "--mirror"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Two layer pages, the second drawn from the file, and no mirrored drawing.
    EXPECT_EQ(occurrences(result.out, "\\begin{framed}"), 3u);
    // A mirrored layer would start with "[x=-5mm," instead. The total of 3 checked next is one "a"
    // from the first file and two from the second.
    EXPECT_EQ(occurrences(result.out, "[x=5mm,"), 2u);
    EXPECT_NE(result.out.find("\\node [bead,draw=color_a,label={right:3}]"), std::string::npos);
}

TEST_F(InstructionCommand, UsageListIsSortedByCountWithEightEntriesARow)
{
    // i three times, b twice, every other symbol once.
    const auto result = instruction({file("p.txt",
                                          "a 0 0 0\nb 0 0 0\nc 0 0 0\nd 0 0 0\ne 0 0 0\nf 0 0 0\n"
                                          "g 0 0 0\nh 0 0 0\ni 0 0 0\n"),
                                     file("a.txt", "square\n\nabcdefghiibi\n\n")});
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = usageLines(result.out, 0);
    // Nine different symbols are one more than a row holds, so the break between rows is tested
    // too.
    ASSERT_EQ(lines.size(), 9u);
    // Highest count first, and the seven symbols used once follow in byte order.
    const std::string order = "ibacdefgh";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string entry = std::string("\\node [outline] at (0, 0) {}; \\node [bead,draw=color_") + order[i] +
                                  ",label={right:" +
                                  (i == 0   ? "3"
                                   : i == 1 ? "2"
                                            : "1") +
                                  "}] at (0, 0) {};";
        // Entry 7 is the eighth and ends the full row; entry 8 is the last and ends the matrix.
        // The others are followed by the column separator.
        const std::string ending = i == 7 || i == 8 ? " \\\\" : " &";
        EXPECT_EQ(lines[i], entry + ending) << "entry " << i;
    }
}

TEST_F(InstructionCommand, EqualCountsKeepByteOrderInLongUsageLists)
{
    // 40 symbols, "d" twice and the others once: beyond 32 entries the tie
    // order is ours to choose, and it stays ascending byte order.
    std::string symbols;
    // Digits, capitals and small letters are added in ascending byte order, 10 + 26 + 4 = 40, so
    // the string itself serves as the expected order of ties.
    for (char c = '0'; c <= '9'; ++c)
        symbols += c;
    for (char c = 'A'; c <= 'Z'; ++c)
        symbols += c;
    symbols += "abcd";
    std::string palette;
    for (const char c : symbols)
        palette += std::string(1, c) + " 0 0 0\n";
    const auto result = instruction({file("p.txt", palette), file("a.txt", "square\n\n" + symbols + "d\n\n")});
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = usageLines(result.out, 0);
    ASSERT_EQ(lines.size(), symbols.size());
    // "d" is the last symbol and the only one used twice, so it moves to the front and the other
    // 39 keep their order.
    const std::string expected = "d" + symbols.substr(0, symbols.size() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(std::string("draw=color_") + expected[i] + ","), std::string::npos)
            << "entry " << i << ": " << lines[i];
}

TEST_F(InstructionCommand, LayerWithoutDefinedSymbolsHasAnEmptyUsageMatrix)
{
    // Neither x nor y is in the palette, which still leaves the exit code at 0.
    const auto result = instruction({file("p.txt", "a 0 0 0\n"), file("a.txt", "square\n\nxy.\n\n")});
    ASSERT_EQ(result.exitCode, 0);
    // One empty matrix for the layer and one for the total; both keep their braces.
    EXPECT_EQ(occurrences(result.out, "{\n};\n"), 2u);
    // Free symbols get their cross and no bead.
    EXPECT_EQ(occurrences(result.out, "\\node [cross]"), 3u);
    // The total's list is part of this count too, so no bead is drawn anywhere in the document.
    EXPECT_EQ(occurrences(result.out, "[bead,draw="), 0u);
}

TEST_F(InstructionCommand, PagesFollowPatternsAndLayersAndTheTotalCountsAllCells)
{
    const std::string palette = file("p.txt", "a 0.5 0.5 0.5\nb 0.996078431373 0 1\n");
    const std::string first = file("first.txt", "square\n\naa\nab\n\nb\n\n");
    const std::string second = file("second.txt", "hex\n\na b \n a b\n\na \n\n");
    const auto result = instruction({palette, first, second});
    ASSERT_EQ(result.exitCode, 0);
    // Two layers in each of the two files make four frames, and the total is the fifth.
    EXPECT_EQ(occurrences(result.out, "\\begin{framed}"), 5u);
    EXPECT_EQ(occurrences(result.out, "\\pagebreak"), 1u);
    // Only layer drawings open a scope, so the last one standing before the page break puts the
    // total behind all layers.
    EXPECT_LT(result.out.rfind("\\begin{scope}"), result.out.find("\\pagebreak"));
    // Colour values are written with six significant digits: 0.996078431373 becomes 0.996078.
    EXPECT_NE(result.out.find("\\definecolor{color_b}{rgb}{0.996078,0,1}\n"), std::string::npos);
    // The hex layer's second row is shifted by half a cell and lies √3/2 higher.
    EXPECT_NE(result.out.find("\\node [cross] at (1.5, 0.866025) {};"), std::string::npos);

    // The four layers have pages 0 to 3, so page 4 is the total. The square layers hold 3 a and 2
    // b, the hex layers 3 a and 2 b, giving 6 and 4.
    const std::vector<std::string> total = usageLines(result.out, 4);
    ASSERT_EQ(total.size(), 2u);
    EXPECT_NE(total[0].find("color_a,label={right:6}"), std::string::npos);
    EXPECT_NE(total[1].find("color_b,label={right:4}"), std::string::npos);
    EXPECT_EQ(total[1].substr(total[1].size() - 3), " \\\\");
}

TEST_F(InstructionCommand, FailedLoadWritesNoDocument)
{
    // The missing file comes last, after two that load. Empty output therefore means that nothing
    // is written until every input has been read.
    const auto result = instruction({file("p.txt", "a 0 0 0\n"), file("a.txt", "square\n\na\n\n"), "missing.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Failed to open missing.txt: there is no such file\n");
}

TEST_F(InstructionCommand, PatternWithoutLayersIsRefused)
{
    // A header without rows is a file that loads but has nothing to draw. As it comes last, the
    // valid pattern in front must not have produced output either.
    const auto result =
        instruction({file("p.txt", "a 0 0 0\n"), file("a.txt", "square\n\na\n\n"), file("empty.txt", "square\n\n")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Pattern empty.txt holds no layer.\n");
}

// Every printable ASCII byte a palette may hold as a symbol (not the blank,
// nor the full stop of empty cells), each used once in one row.
std::string everyPrintableSymbol()
{
    std::string symbols;
    // The range runs from 33 to 126, 94 characters, of which 93 remain without the full stop.
    // Stopping at "~" also keeps c within a signed char.
    for (char c = '!'; c <= '~'; ++c)
        if (c != '.')
            symbols += c;
    return symbols;
}

TEST_F(InstructionCommand, SymbolsThatAreLatexSyntaxGetNamesOfTheirOwn)
{
    const std::string symbols = everyPrintableSymbol();
    std::string palette;
    for (const char c : symbols)
        palette += std::string(1, c) + " 0.5 0.5 0.5\n";
    const auto result = instruction({file("p.txt", palette), file("a.txt", "square\n\n" + symbols + "\n\n")});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // The names defined are distinct, and every name drawn with is one of them.
    std::set<std::string> defined;
    const std::string define = "\\definecolor{";
    // Definitions are repeated in each picture, so the set folds equal names together. Two symbols
    // mapped to one name would fold as well, and the size checked below would fall short of 93.
    for (std::size_t at = result.out.find(define); at != std::string::npos; at = result.out.find(define, at + 1)) {
        const std::size_t begin = at + define.size();
        defined.insert(result.out.substr(begin, result.out.find("}{rgb}", begin) - begin));
    }
    EXPECT_EQ(defined.size(), symbols.size());
    const std::string draw = "draw=";
    for (std::size_t at = result.out.find(draw); at != std::string::npos; at = result.out.find(draw, at + 1)) {
        const std::size_t begin = at + draw.size();
        // In a style list the name ends at a comma or at the closing bracket, whichever comes
        // first.
        const std::string name = result.out.substr(begin, result.out.find_first_of(",]", begin) - begin);
        // Crosses and outlines are drawn in black, a colour that LaTeX already knows and the
        // document does not define.
        if (name != "black") {
            EXPECT_EQ(defined.count(name), 1u) << name;
        }
    }
    // Names are made of bytes that no layer of LaTeX reads as syntax.
    for (const std::string& name : defined)
        EXPECT_EQ(name.find_first_of(" !#$%&,:=>\\]^_{}~", 6), std::string::npos) << name;
    // "&" has the code 0x26 and is spelled out in hex, while "a" and "/" stay as they are. The
    // search above starts at 6 to pass the prefix color_, whose own underscore would otherwise
    // count as a match.
    EXPECT_TRUE(defined.count("color_x26"));
    EXPECT_TRUE(defined.count("color_a") && defined.count("color_/"));
}

TEST_F(InstructionCommand, DocumentOfEveryPrintableSymbolCompiles)
{
    // The command fails where pdflatex cannot be found, and the test is then skipped, not failed.
    if (std::system("command -v pdflatex >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdflatex is not installed";
    const std::string symbols = everyPrintableSymbol();
    std::string palette;
    // Dividing by the number of symbols gives each its own red value from 0 to just under 1.
    for (std::size_t i = 0; i < symbols.size(); ++i)
        palette += std::string(1, symbols[i]) + " " + std::to_string(float(i) / float(symbols.size())) + " 0 1\n";
    const auto result = instruction({file("p.txt", palette), file("a.txt", "square\n\n" + symbols + "\n\n")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    writeFile(directory + "/doc.tex", result.out);
    // An unescaped "&" once made pdflatex hang, hence the time limit.
    const std::string command = "cd " + directory +
                                " && timeout -s KILL 60 pdflatex -interaction=nonstopmode -halt-on-error doc.tex"
                                " >/dev/null 2>&1";
    // With -halt-on-error the first LaTeX error gives a nonzero status, as does a run killed by
    // the time limit. The log is printed then, since the command's own output is discarded.
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(directory + "/doc.log");
    EXPECT_FALSE(readFile(directory + "/doc.pdf").empty());
}

TEST_F(InstructionCommand, DocumentCompilesWithPdflatex)
{
    if (std::system("command -v pdflatex >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdflatex is not installed";
    // Two layers of different size, free pegs and mirroring bring the parts of the template
    // together in one real compilation.
    const auto result = instruction({"--mirror", file("p.txt", "a 1 0.5 0\nb 0 0 1\nc 0.2 0.8 0.2\n"),
                                     file("a.txt", "square\n\nabc.\ncba.\n\nab\n\n")});
    ASSERT_EQ(result.exitCode, 0);
    writeFile(directory + "/doc.tex", result.out);
    const std::string command =
        "cd " + directory + " && pdflatex -interaction=nonstopmode -halt-on-error doc.tex >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(directory + "/doc.log");
    EXPECT_FALSE(readFile(directory + "/doc.pdf").empty());
}

TEST_F(InstructionCommand, LatexOnATerminalSaysHowToWriteThePdfGuide)
{
    const std::string hint = "That was the guide's LaTeX source; -o guide.pdf writes the PDF guide.";
    file("p.txt", "a 1 0 0\n");
    file("a.txt", "square\n\na\n\n");
    // script gives the program a pseudo-terminal and copies what appears on it.
    const auto onTerminal = [&](const std::string& redirection) {
        // The redirection goes inside the quotes, so it applies to the program alone, while the
        // outer one collects what reached the terminal. The option -e passes the program's exit
        // status on, and /dev/null takes the transcript that script would otherwise keep.
        const std::string command = "cd " + directory + " && script -qec '" + QUILTO_BINARY +
                                    " instruction p.txt a.txt" + redirection + "' /dev/null > screen.txt";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return readFile(directory + "/screen.txt");
    };
    // The screen is searched and not compared as a whole, because a terminal turns line ends into
    // CR LF.
    const std::string screen = onTerminal("");
    EXPECT_NE(screen.find("\\end{document}"), std::string::npos);
    EXPECT_NE(screen.find(hint), std::string::npos) << screen;
    // Into a file or a pipe the LaTeX is wanted: nothing more is said.
    EXPECT_EQ(onTerminal(" > doc.tex"), "");
    // Both streams are captured here, so an empty err shows that the hint stays away from a pipe
    // as well. The output must equal doc.tex, which the redirected run just above has written.
    const auto piped = instruction({"p.txt", "a.txt"});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, readFile(directory + "/doc.tex"));
}
