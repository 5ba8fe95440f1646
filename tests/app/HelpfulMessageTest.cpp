// Messages for the slips a new user makes, run as a real process: a mistyped
// built-in name, an option written with "=", a file that is no picture.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

// Why a name that is no file cannot be opened: its folder is missing, or the file.
std::string reason(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? "there is no such file" : "there is no folder " + name.substr(0, slash);
}

// Gives a test its own directory with a valid palette, pattern and picture, so that a failure
// comes from the argument under test and not from the other files.
class HelpfulMessage : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        writeFile(directory + "/pal.txt", "a 1 0 0\nb 0 0 1\n");
        // The blank line after the rows closes the layer; this one is 2 × 2 pegs.
        writeFile(directory + "/p.txt", "square\n\nab\nba\n\n");
        // A 2 × 2 RGB picture.
        writeFile(directory + "/in.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
    }

    // Runs with the fixture's directory as second argument, so the files can be named relatively
    // and the messages can be compared without a temporary path in them.
    RunResult run(const std::vector<std::string>& arguments) const { return runQuilto(arguments, directory); }

    std::string directory;
};

} // namespace

TEST_F(HelpfulMessage, AMistypedBuiltinNameGetsTheClosestNames)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string missing, closest;
    };
    const std::string all = " (quilto builtin lists them all).\n";
    const Case cases[] = {
        {{"picture", "in.ppm", "hama", "out.txt"}, "hama", "name is palettes/hama.txt"},
        {{"show", "Palettes/Ikea.TXT", "p.txt", "out.png"}, "Palettes/Ikea.TXT", "name is palettes/ikea.txt"},
        {{"create", "square", "2", "--fill-palette", "palletes/nabbi.txt"},
         "palletes/nabbi.txt",
         "name is palettes/nabbi.txt"},
        {{"instruction", "artkal-mini", "p.txt"}, "artkal-mini", "name is palettes/artkal_mini.txt"},
        {{"show", "pal.txt", "quilto_mimi", "out.png"}, "quilto_mimi", "name is palettes/quilto_mini.txt"},
        {{"pack", "square", "4", "palettes/hama_mni.png", "p.txt"},
         "palettes/hama_mni.png",
         "name is palettes/hama_mini.txt"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.missing;
        EXPECT_EQ(result.err, "Failed to open " + c.missing + ": " + reason(c.missing) + "\nThe closest built-in " +
                                  c.closest + all);
    }
    // A name like no built-in one gets the plain message.
    for (const char* name : {"pattern.txt", "palettes/mini.txt", "hamster"}) {
        const RunResult result = run({"show", "pal.txt", name, "out.png"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Failed to open " + std::string(name) + ": " + reason(name) + "\n");
    }
}

TEST_F(HelpfulMessage, AnOptionJoinedToItsValueGetsTheCorrectedCall)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string word, corrected;
    };
    const Case cases[] = {
        {{"picture", "in.ppm", "pal.txt", "out.txt", "--pegboard=square", "29"},
         "--pegboard=square",
         "quilto picture in.ppm pal.txt out.txt --pegboard square 29"},
        // Before the file names it would have been taken for one of them.
        {{"picture", "--crop=0", "0", "1", "1", "in.ppm", "pal.txt", "my out.txt"},
         "--crop=0",
         "quilto picture --crop 0 0 1 1 in.ppm pal.txt 'my out.txt'"},
        {{"show", "pal.txt", "p.txt", "out.png", "-s=8", "--background=1", "1", "1"},
         "-s=8",
         "quilto show pal.txt p.txt out.png -s 8 --background 1 1 1"},
        {{"create", "square", "2", "-o=it's.txt"}, "-o=it's.txt", "quilto create square 2 -o 'it'\\''s.txt'"},
        // The pattern lists of instruction and pack end there, as at an option.
        {{"instruction", "pal.txt", "p.txt", "--pitch=4mm", "-o", "g.pdf"},
         "--pitch=4mm",
         "quilto instruction pal.txt p.txt --pitch 4mm -o g.pdf"},
        {{"pack", "square", "29", "pal.txt", "p.txt", "-o=out.txt"},
         "-o=out.txt",
         "quilto pack square 29 pal.txt p.txt -o out.txt"},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.word;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  "'" + c.word + "' is no option; options take their values as separate words: " + c.corrected + " ");
        EXPECT_NE(result.err.find("\n\nUsage: quilto " + c.arguments[0]), std::string::npos) << result.err;
    }
    // An option without values has no call to correct it to.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"picture", "in.ppm", "pal.txt", "out.txt", "--sharp=yes"},
          std::vector<std::string>{"instruction", "pal.txt", "p.txt", "--mirror=no"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  "'" + arguments.back() + "' is no option; " + arguments.back().substr(0, arguments.back().find('=')) +
                      " takes no value. ");
    }
    // After the escape such a word is a file name.
    const RunResult result = run({"show", "pal.txt", "", "-s=1", "out.png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Failed to open -s=1: there is no such file\n");
}

// Slips on the crafter's path get a message that shows what to type, or are
// taken as meant.
TEST_F(HelpfulMessage, SlipsShowWhatToTypeOrAreTakenAsMeant)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    const std::vector<std::string> picture = {"picture", "in.ppm", "brands/hama-midi.txt", "out.txt"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = picture;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const Case cases[] = {
        {with({"--pegboard", "29", "--sharp"}), 1, "--pegboard takes a type and a size: --pegboard square 29\n"},
        {with({"--pegboard", "hex", "29x29"}), 1,
         "Size 29x29: a pegboard's size is one number, the pegs along its side, as in --pegboard hex 29\n"},
        {{"pack", "square", "29x29", "pal.txt", "p.txt"},
         1,
         "Size 29x29: a pegboard's size is one number, the pegs along its side, as in quilto pack square 29\n"},
        {{"create", "29", "out.txt"}, 1, "quilto create takes a type and a size: quilto create square 29\n"},
        {with({"--pegboard", "Square", "2"}), 0, ""},
        {{"create", "HEX", "2", "-o", "out.txt"}, 0, ""},
        {{"picture", "in.ppm", "brands/hama-midi", "out.txt"}, 0, ""},
        {with({"--only", "h01,H05"}), 0, ""},
        {with({"--only", "H7"}), 1, "--only: H7 is not a symbol or code of brands/hama-midi.txt; did you mean H07?\n"},
        {with({"--exclude", "h07,H1"}), 1,
         "--exclude: H1 is not a symbol or code of brands/hama-midi.txt; did you mean H01?\n"},
        {{"instruction", "pal.txt", "p.txt", "-o", "out.pdf", "--paper", "A4"}, 0, ""},
    };
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[3];
        EXPECT_EQ(result.err, c.err) << c.arguments[3];
    }
    // The size where the type belongs at the end of the arguments: the same
    // words, then the usage, as for any argument that ends too soon.
    const RunResult last = run(with({"--pegboard", "29"}));
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_EQ(last.err.substr(0, last.err.find("Usage:")),
              "--pegboard takes a type and a size: --pegboard square 29\n\n");
    // A prefix that fits several built-in names lists them.
    const RunResult several = run({"picture", "in.ppm", "brands/hama-m", "out.txt"});
    EXPECT_EQ(
        several.err,
        "Failed to open brands/hama-m: there is no folder brands\nThe closest built-in names are brands/hama-maxi.txt, "
        "brands/hama-midi.txt, brands/hama-mini.txt (quilto builtin lists them all).\n");
}

// What the arguments hold is quoted with its control bytes escaped, as a
// script may pass on names it did not choose.
TEST_F(HelpfulMessage, QuotedArgumentsCannotSendEscapeSequences)
{
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{"\x1b[31mpicture"}, "\\x1b[31mpicture is not a recognized subcommand. "},
        {{"picture", "in.ppm", "pal.txt", "out.txt", "--pegboard", "\x1b[0m", "29"},
         "Pegboard type \\x1b[0m is not supported. "},
        {{"instruction", "pal.txt", "p.txt", "-o", "guide\x1b[2J"},
         "Output guide\\x1b[2J: the extension chooses the document, .pdf, .csv or .tex."},
        {{"picture", "in.ppm", "pal.txt", "out.txt", "--only", "\x1b[2J"},
         "--only: \\x1b[2J is not a symbol or code of pal.txt"},
    };
    for (const auto& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.firstLine;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    }
}
