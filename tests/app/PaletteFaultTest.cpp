// Malformed palette files given to the real binary.
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace QuiltoTest;

namespace {

// Each test gets a directory of its own with a picture of one black pixel, so a failing picture
// command points to the palette the test wrote.
class PaletteFault : public testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        writeFile(directory + "/in.ppm", ppm({{0, 0, 0}}));
    }

    std::string directory;
};

// Palette faults that stop a run open with this text, followed by the file, the line and the
// reason.
const std::string report = "ZARV class Quilto::PaletteLineException: ";
// The three UTF-8 bytes of the ellipsis that marks a cut quotation. They come on top of the 80
// bytes quoted.
const std::string ellipsis = "\xE2\x80\xA6";

} // namespace

TEST_F(PaletteFault, ErrorNamesTheFileAndLineAndQuotesLongLinesCut)
{
    // Used to build lines at the limit: "x 1 1 " is 6 bytes, so substr(6) adds 74 and makes
    // exactly 80, while substr(5) makes 81 and is cut. In the last case "y " and 77 letters make
    // 79 bytes; the two-byte character after them would cross the limit, so the quotation ends at
    // 79.
    const std::string eighty(80, 'a');
    struct Case {
        std::string content, err;
    } cases[] = {
        {"0 1 1 1\n6 0.43 0.28O 0.58\n",
         "mine.txt, line 2: String \"6 0.43 0.28O 0.58\" could not be parsed into \"palette entry\". \n"},
        {"a 1 1 1\n\nb 0 0 0\n", "mine.txt, line 2: String \"\" could not be parsed into \"palette entry\". \n"},
        {"a 1 1 1\r\nb 1 . 1\r\n", "mine.txt, line 2: Failed to convert \".\" to float.\n"},
        // Eighty bytes are quoted whole, more are cut there.
        {"x 1 1 " + eighty.substr(6) + "\n",
         "mine.txt, line 1: String \"x 1 1 " + eighty.substr(6) + "\" could not be parsed into \"palette entry\". \n"},
        {"x 1 1 " + eighty.substr(5) + "\n", "mine.txt, line 1: String \"x 1 1 " + eighty.substr(6) + ellipsis +
                                                 "\" could not be parsed into \"palette entry\". \n"},
        {"a 0 0 0\nx 1 1 1" + std::string(100000, '9') + "x\n",
         "mine.txt, line 2: String \"x 1 1 1" + std::string(73, '9') + ellipsis +
             "\" could not be parsed into \"palette entry\". \n"},
        {"x 0 " + std::string(100000, '1') + ".0.0 0\n",
         "mine.txt, line 1: Failed to convert \"" + std::string(80, '1') + ellipsis + "\" to float.\n"},
        // A cut never splits a character of a name.
        {"x 0 0 0 H01 White\ny " + std::string(77, 'b') + "\xC3\xA9\xC3\xA9\n",
         "mine.txt, line 2: String \"y " + std::string(77, 'b') + ellipsis +
             "\" could not be parsed into \"palette entry\". \n"},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/mine.txt", c.content);
        for (const char* command : {"picture", "show"}) {
            // Both commands must report a palette fault in the same words. No pattern.txt is
            // written in this test, so the show run also needs the palette's fault to be reported
            // ahead of the missing pattern.
            const RunResult result = std::string(command) == "picture"
                                         ? runQuilto({"picture", "in.ppm", "mine.txt", "out.txt"}, directory)
                                         : runQuilto({"show", "mine.txt", "pattern.txt", "out.png"}, directory);
            EXPECT_EQ(result.exitCode, 1) << command;
            EXPECT_EQ(result.err, report + c.err) << command;
            EXPECT_FALSE(std::ifstream(directory + "/out.txt"));
        }
    }
}

TEST_F(PaletteFault, LongLinesCostLittleMoreThanTheirLength)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // 16 MB in one line: a number, a name, and bytes that are neither.
    const std::string mb16(std::size_t(16) << 20, '1');
    // The name in the second case has a blank before it and is accepted at any length tried here;
    // in the third the letters touch the last number, so the entry is refused.
    struct Case {
        std::string content;
        int exitCode;
    } cases[] = {
        {"x 0 " + mb16 + " 0\n", 1},
        {"x 0 0 0 H01 " + std::string(mb16.size(), 'W') + "\n", 0},
        {"x 0 0 0" + std::string(mb16.size(), 'W') + "\n", 1},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/long.txt", c.content);
        // The limit counts in units of 1024 bytes, so 150000 is about nine times the 16 MB line: a
        // few copies of the line fit, many do not. It is set in the shell started for this run and
        // leaves the test process alone. With exec the program takes the shell's place, so the
        // status is its own.
        const std::string command = "cd '" + directory +
                                    "' && ulimit -v 150000 && exec '" QUILTO_BINARY
                                    "' picture in.ppm long.txt out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        // The exit code has a meaning only if the process ended by itself, so that is asked first;
        // a run killed by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
        // Refused with the line's own fault, not for want of memory.
        const std::string err = readFile(directory + "/err.txt");
        // A quotation is cut at 80 bytes, so even a fault in a 16 MB line gives a short message.
        EXPECT_LT(err.size(), 300u);
        EXPECT_EQ(err.find("alloc"), std::string::npos) << err;
        if (c.exitCode != 0) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the message begins with the report.
            EXPECT_EQ(err.rfind(report + "long.txt, line 1: ", 0), 0u) << err;
        }
    }
#endif
}

// Carriage returns alone end lines as a line feed does: the second entry is no
// name of the first.
TEST_F(PaletteFault, EveryLineEndAnEditorWritesEndsAnEntry)
{
    // One black and one white pixel, so each of the two entries is the exact colour of one of
    // them.
    writeFile(directory + "/two.ppm", ppm({{0, 0, 0, 255, 255, 255}}));
    for (const std::string& end : {std::string("\n"), std::string("\r\n"), std::string("\r")}) {
        writeFile(directory + "/mine.txt", "a 0 0 0 K01" + end + "b 1 1 1 W01 White" + end);
        // With no options the pixels become a and b. With only W01 allowed, the black pixel has to
        // take b too, which shows that the second entry kept its own name.
        for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--only", "W01"}}) {
            std::vector<std::string> arguments = {"picture", "two.ppm", "mine.txt", "out.txt"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const RunResult result = runQuilto(arguments, directory);
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(readFile(directory + "/out.txt"), options.empty() ? "square\n\nab\n\n" : "square\n\nbb\n\n")
                << int(end.back()) << " " << options.size();
        }
    }
}

TEST_F(PaletteFault, FilesAsEditorsSaveThemAreRead)
{
    // A byte-order mark, a Latin-1 symbol saved as UTF-8, blank lines at the end;
    // the pattern's cell is the Latin-1 byte.
    writeFile(directory + "/mine.txt",
              "\xEF\xBB\xBF"
              "a 1 1 1\n\xC3\xA9 0 0 0\n\n  \n");
    // The symbol is two bytes in the palette but the single byte E9 in the pattern; the show run
    // must match the two without a warning.
    writeFile(directory + "/pattern.txt", "square\n\na\xE9\n\n");
    const RunResult shown = runQuilto({"show", "mine.txt", "pattern.txt", "out.ppm"}, directory);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    const RunResult picked = runQuilto({"picture", "in.ppm", "mine.txt", "out.txt"}, directory);
    EXPECT_EQ(picked.exitCode, 0) << picked.err;
    // The black pixel takes the accented symbol, written as one byte and not as the two bytes of
    // the palette file.
    EXPECT_EQ(readFile(directory + "/out.txt"), "square\n\n\xE9\n\n");
}

TEST_F(PaletteFault, ASymbolDefinedAgainWarnsAndTheLaterColourHolds)
{
    // If the first definition of a held, the black pixel would become a. With a white, c is
    // nearest: about 0.35 away in plain RGB distance, against 0.87 for b and 1 for d.
    writeFile(directory + "/mine.txt", "a 0 0 0\nb 0.5 0.5 0.5\nc 0.2 0.2 0.2\nd 0 0 1\na 1 1 1\n");
    const RunResult result = runQuilto({"picture", "in.ppm", "mine.txt", "out.txt"}, directory);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "mine.txt, line 5: symbol a is defined again (line 1); the later colour is used\n");
    // The black pixel takes the nearest colour left: a is white now.
    EXPECT_EQ(readFile(directory + "/out.txt"), "square\n\nc\n\n");
}

TEST_F(PaletteFault, SymbolsNoPatternCanHoldAreRefusedWithTheReason)
{
    // The zero byte case gives its length, 7, because a string built from the bare literal would
    // end at that byte and be empty. The three-byte symbol is the euro sign, which has no place in
    // Latin-1, unlike the accented letter accepted in the test above.
    const struct Case {
        std::string line, err;
    } cases[] = {
        {". 0 0 0", "symbol . cannot be used: a pattern marks an empty cell with it. "},
        {"  0 0 0", "the blank cannot be a symbol: hex patterns put blanks between their cells. "},
        {std::string("\0 0 0 0", 7), "the zero byte cannot be a symbol: text tools end a line at it. "},
        {"\xE2\x82\xAC 0 0 0",
         "symbol \xE2\x82\xAC takes more than one byte; symbols are single bytes, so save the "
         "palette in Latin-1 (ISO 8859-1) and use its characters only. "},
        // Quoted input cannot reach the terminal as an escape sequence.
        {"\x1b[31m 0 0 0", "String \"\\x1b[31m 0 0 0\" could not be parsed into \"palette entry\". "},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/mine.txt", "a 1 1 1\n" + c.line + "\n");
        const RunResult result = runQuilto({"picture", "in.ppm", "mine.txt", "out.txt"}, directory);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, report + "mine.txt, line 2: " + c.err + "\n");
        EXPECT_FALSE(std::ifstream(directory + "/out.txt"));
    }
}

// File names come from the file system as much as the files do: a message
// that names one, an error or a warning, shows its control bytes escaped.
TEST_F(PaletteFault, FileNamesReachTheTerminalEscaped)
{
    // The name holds the sequence that sets a terminal's title, from the escape byte to the bell;
    // the names in the cases below hold the one that clears the screen.
    const std::string hostile = "mine\x1b]0;owned\x07.txt";
    writeFile(directory + "/" + hostile, "a 1 1 1\na 0 0 0\n");
    // The doubled backslashes make this the visible text \x1b and \x07, four plain characters for
    // each control byte.
    const std::string shown = "mine\\x1b]0;owned\\x07.txt";
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"picture", "in.ppm", hostile, "out.txt"},
         0,
         shown + ", line 2: symbol a is defined again (line 1); the later colour is used\n"},
        {{"picture", "in\x1b[2J.ppm", hostile, "out.txt"}, 1, "Failed to open in\\x1b[2J.ppm: there is no such file\n"},
        {{"picture", "in.ppm", "gone\x1b[2J.txt", "out.txt"},
         1,
         "Failed to open gone\\x1b[2J.txt: there is no such file\n"},
    };
    // The cases cover a warning in a run that succeeds, a missing picture and a missing palette.
    // In the second, the picture's failure must be the only message, although the palette given
    // would cause a warning.
    for (const auto& c : cases) {
        const RunResult result = runQuilto(c.arguments, directory);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}
