// Every subcommand's help text, byte for byte (the picture and builtin
// helps are checked with the shell).
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

namespace {

// Runs the program once per subcommand with --help and compares exit code, error output and
// standard output with a stored copy of the text. Each HelpCase pairs a subcommand with its
// expected output. The list at the end of the file feeds these pairs through the parameterized
// fixture to the single test body, so covering another subcommand means adding a pair, not a test.
// The cases share no state and can run in any order.
struct HelpCase {
    // Passed as the first argument of the run. The expected text repeats the name in its usage
    // line and its description line, so a rename has to touch those too.
    std::string subcommand;
    // Compared with the whole of standard output, so it has to include the blank lines, the space
    // before most line ends and the final newline.
    std::string text;
};

// Empty because a case needs no set-up. The type exists to give the test body GetParam() and to
// tie that body to the list of values by name.
class SubcommandHelpText : public testing::TestWithParam<HelpCase> {};

// The checks are EXPECT, not ASSERT, so a wrong exit code does not hide a difference in the text;
// one run reports them together.
TEST_P(SubcommandHelpText, IsExact)
{
    // Only two words are passed. The positional arguments that the usage line asks for are left
    // out on purpose: --help has to work without them.
    const auto result = QuiltoTest::runQuilto({GetParam().subcommand, "--help"});
    // Asking for help counts as success, even though the call lacks its positional arguments.
    EXPECT_EQ(result.exitCode, 0);
    // Help belongs on standard output, so that it can be piped or redirected; a stray warning on
    // the error stream fails the case.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, GetParam().text);
}

// GoogleTest numbers the cases by position, so palette is All/SubcommandHelpText.IsExact/0 and
// create ends in /1; inserting a case earlier shifts the later numbers. A new option changes both
// the usage lines and the option list, and may move a line break: the pack usage fits on one line
// at 79 characters, while create breaks after 74 because its next option would reach 94.
// Descriptions start after 16 characters, as in "  --pitch size  ", but a longer name such as
// "--fill symbol" is just followed by two spaces.
INSTANTIATE_TEST_SUITE_P(
    All, SubcommandHelpText,
    testing::Values(HelpCase{"palette",
                             "Usage: quilto palette [--help] picture palette\n"
                             "\n"
                             "palette -- Generate palette from a picture. \n"
                             "\n"
                             "Positional arguments: \n"
                             "  picture       input picture file \n"
                             "  palette       output palette file \n"
                             "\n"
                             "Named options: \n"
                             "  --help        print this help message \n"},
                    HelpCase{"create",
                             "Usage: quilto create [-o pattern] [--fill symbol] [--fill-palette palette]\n"
                             "        [--reshape pattern] [--help] type size\n"
                             "\n"
                             "create -- Create empty pattern. \n"
                             "\n"
                             "Positional arguments: \n"
                             "  type size     pegboard types are square | hex | circle \n"
                             "\n"
                             "Named options: \n"
                             "  -o pattern    output pattern file \n"
                             "  --fill symbol  palette symbol to fill pattern with \n"
                             "  --fill-palette palette  palette fill start of pattern with \n"
                             "  --reshape pattern  input pattern to reshape \n"
                             "  --help        print this help message \n"},
                    HelpCase{"pack",
                             "Usage: quilto pack [-o pattern] [--help] type size palette pattern ... patternN\n"
                             "\n"
                             "pack -- Pack square patterns into pattern with layers of panels. \n"
                             "\n"
                             "Positional arguments: \n"
                             "  type size     pegboard type is square \n"
                             "  palette       input palette for background crop \n"
                             "  pattern ... patternN  pattern files \n"
                             "\n"
                             "Named options: \n"
                             "  -o pattern    output pattern file \n"
                             "  --help        print this help message \n"},
                    HelpCase{"show",
                             "Usage: quilto show [-s pixels] [--background R G B] [--fused] [--help] palette\n"
                             "        pattern image\n"
                             "\n"
                             "show -- Produce an image of a pattern. \n"
                             "\n"
                             "Positional arguments: \n"
                             "  palette       palette file \n"
                             "  pattern       pattern file \n"
                             "  image         output image file \n"
                             "\n"
                             "Named options: \n"
                             "  -s pixels     bead size \n"
                             "  --background R G B  RGB color normalized to 0.0-1.0 \n"
                             "  --fused       beads as they look ironed: touching, their holes closed \n"
                             "  --help        print this help message \n"},
                    HelpCase{"instruction",
                             "Usage: quilto instruction [--pitch size] [--mirror] [--background color]\n"
                             "        [-o file] [--board N] [--paper a4|letter] [--symbols print|palette]\n"
                             "        [--fused] [--tile] [--fit] [--help] palette pattern ... patternN\n"
                             "\n"
                             "instruction -- Generate a document with instructions for building a pattern. \n"
                             "\n"
                             "Positional arguments: \n"
                             "  palette       palette file \n"
                             "  pattern ... patternN  pattern files \n"
                             "\n"
                             "Named options: \n"
                             "  --pitch size  bead pitch (size) with unit e.g. 5mm; a brand range's own when \n"
                             "                neither this nor --board is given \n"
                             "  --mirror      mirror instruction to match bead fuse side \n"
                             "  --background color  background color \n"
                             "  -o file       output file: .pdf guide, .csv shopping list or .tex document \n"
                             "  --board N     largest square board of the PDF guide, N x N pegs \n"
                             "  --paper a4|letter  paper of the PDF guide \n"
                             "  --symbols print|palette  symbols of the PDF guide and list: chosen for \n"
                             "                print, or the palette's own \n"
                             "  --fused       the overview's beads as they look ironed, as show --fused \n"
                             "  --tile        a board larger than the paper at true size over several sheets \n"
                             "                (the default) \n"
                             "  --fit         a board larger than the paper scaled to fit one page \n"
                             "  --help        print this help message \n"}));
} // namespace
