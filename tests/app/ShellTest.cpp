// The application shell run as a real process: help, version, selection
// and the processor's error reports, compared byte for byte.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

using QuiltoTest::runQuilto;

namespace {

// Printed on standard output when help is asked for or no argument is given, and on standard error
// after the message about an unknown subcommand. The blank before each line end is part of the
// output and has to stay.
const std::string subcommandList =
    "Subcommands: help | builtin | palette | picture | create | pack | show | \n"
    "             instruction | recolor \n"
    "\n"
    "  help          Print this message. \n"
    "  builtin       List builtin resources. \n"
    "  palette       Generate palette from a picture. \n"
    "  picture       Generate pattern from a picture and palette. \n"
    "  create        Create empty pattern. \n"
    "  pack          Pack square patterns into pattern with layers of panels. \n"
    "  show          Produce an image of a pattern. \n"
    "  instruction   Generate a document with instructions for building a pattern. \n"
    "  recolor       Swap beads of a pattern for others of the palette. \n"
    "\n";

// The answer to --help in place of a subcommand. It names the subcommands without describing them,
// so a new subcommand has to be added here as well as in the list above.
const std::string applicationHelp =
    "Usage: command [--help] [--version] [subcommand]\n"
    "\n"
    "quilto -- Quilto bead pattern and palette tool. \n"
    "\n"
    "Positional arguments: \n"
    "  subcommand    help | builtin | palette | picture | create | pack | show | \n"
    "                instruction | recolor \n"
    "\n"
    "Named options: \n"
    "  --help        print this help message \n"
    "  --version     print version \n";

// One run of the program and all that it may print. Both streams are compared whole, so an empty
// string demands silence on that stream. The cases fill the fields by position, which ties them to
// this order.
struct ShellCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
};

// GoogleTest finds this function through the namespace of ShellCase and uses it to show the
// parameter of a failing case; without it the value would appear as raw bytes. The quotes keep an
// empty argument, or one with a trailing blank such as "12 ", visible.
void PrintTo(const ShellCase& c, std::ostream* out)
{
    for (const std::string& argument : c.arguments)
        *out << '"' << argument << "\" ";
}

// Needs no state of its own: the suites instantiated below feed different groups of cases to the
// one test body.
class Shell : public testing::TestWithParam<ShellCase> {};

TEST_P(Shell, PrintsExactlyAndExits)
{
    const ShellCase& expected = GetParam();
    const auto result = runQuilto(expected.arguments);
    // The texts are compared before the exit code and none of the checks stops the test, so a
    // failing case shows what was printed along with the wrong code.
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.exitCode, expected.exitCode);
}

// Help that was asked for goes to standard output with exit code 0; a mistake leaves standard
// output empty, explains itself on standard error and exits with 1. Subcommand names are compared
// with their case, so "Builtin" is unknown although "builtin" exists. A surplus argument is called
// ignored in the message, yet the command still fails.
INSTANTIATE_TEST_SUITE_P(
    Application, Shell,
    testing::Values(ShellCase{{}, 0, subcommandList, ""}, ShellCase{{"help"}, 0, subcommandList, ""},
                    ShellCase{{"--help"}, 0, applicationHelp, ""},
                    // Only the first argument is seen at application level.
                    ShellCase{{"--help", "builtin"}, 0, applicationHelp, ""},
                    ShellCase{{"--version"}, 0, "quilto -- 20240707\n", ""},
                    ShellCase{{"--foo"}, 1, "", "--foo is not a recognized subcommand. \n" + subcommandList},
                    ShellCase{{"Builtin"}, 1, "", "Builtin is not a recognized subcommand. \n" + subcommandList},
                    ShellCase{
                        {"help", "extra"},
                        1,
                        "",
                        "No more unnamed arguments to be processed, 'extra' ignored. \n\nUsage:  help [--help]\n"},
                    ShellCase{{"help", "--help"},
                              0,
                              "Usage:  help [--help]\n\nhelp \n\nNamed options: \n"
                              "  --help        print this help message \n",
                              ""},
                    // Subcommand processors have no version, so it is a surplus argument.
                    ShellCase{{"builtin", "palettes/hama.txt", "--version"},
                              1,
                              "",
                              "No more unnamed arguments to be processed, '--version' ignored. \n\n"
                              "Usage: quilto builtin [--help] [name]\n"},
                    ShellCase{{"builtin", "--help"},
                              0,
                              "Usage: quilto builtin [--help] [name]\n\nbuiltin -- List builtin resources. \n\n"
                              "Positional arguments: \n"
                              "  name          builtin resource to write to the standard output \n\nNamed options: \n"
                              "  --help        print this help message \n",
                              ""}));

// Follows the message and a blank line in each usage error of create. The first line has 74
// characters; the 19 of "[--reshape pattern]" and a blank would make it 94, so the text goes on in
// the next line, indented by eight.
const std::string createUsage =
    "Usage: quilto create [-o pattern] [--fill symbol] [--fill-palette palette]\n"
    "        [--reshape pattern] [--help] type size\n";

// type and size are one positional entry with two values. With neither given the entry is missing
// altogether, and with "square" alone it has 1 of 2. A second -o is an error instead of replacing
// the first. Numbers must be used up to their last character, which is why both "12x" and "12 "
// fail. "-5" begins like an option but matches no option name, so it arrives as the size and fails
// there. In the show case the value "green" fails before the file p is opened.
INSTANTIATE_TEST_SUITE_P(
    Processor, Shell,
    testing::Values(
        ShellCase{{"create"}, 1, "", "The required value 'type' was not assigned. \n\n" + createUsage},
        ShellCase{{"create", "square"},
                  1,
                  "",
                  "Could only assign 1 of 2 values of option, end of argument list reached. \n\n" + createUsage},
        ShellCase{{"create", "square", "3", "-o"},
                  1,
                  "",
                  "Could only assign 0 of 1 values of option, end of argument list reached. \n\n" + createUsage},
        ShellCase{{"create", "square", "3", "-o", "a", "-o", "b"},
                  1,
                  "",
                  "Parameter (output pattern file) already assigned. \n\n" + createUsage},
        ShellCase{{"create", "square", "3", "extra"},
                  1,
                  "",
                  "No more unnamed arguments to be processed, 'extra' ignored. \n\n" + createUsage},
        // A conversion failure is not a usage error: it escapes as an exception.
        ShellCase{{"create", "square", "12x"},
                  1,
                  "",
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"12x\" to unsigned int.\n"},
        ShellCase{{"create", "square", "12 "},
                  1,
                  "",
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"12 \" to unsigned int.\n"},
        // A negative size would wrap around to a huge board.
        ShellCase{{"create", "square", "-5"},
                  1,
                  "",
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"-5\" to unsigned int.\n"},
        ShellCase{{"show", "p", "q", "r", "--background", "1", "green", "0"},
                  1,
                  "",
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"green\" to float.\n"}));

// At 79 characters this still fits on one line. The pattern list comes last and takes names until
// an option: in "p.txt a.txt -o x b.txt" the palette is p.txt, the list holds a.txt, -o takes x,
// and b.txt is left over because the list does not resume.
const std::string packUsage = "Usage: quilto pack [-o pattern] [--help] type size palette pattern ... patternN\n";

// A list of file names ends at the first option name, so options may follow it.
INSTANTIATE_TEST_SUITE_P(
    OptionsAfterLists, Shell,
    testing::Values(
        ShellCase{{"pack", "square", "29", "p.txt", "a.txt", "-o"},
                  1,
                  "",
                  "Could only assign 0 of 1 values of option, end of argument list reached. \n\n" + packUsage},
        ShellCase{{"pack", "square", "29", "p.txt", "a.txt", "-o", "x", "b.txt"},
                  1,
                  "",
                  "No more unnamed arguments to be processed, 'b.txt' ignored. \n\n" + packUsage},
        ShellCase{{"pack", "square", "29", "p.txt", "a.txt", "--help"},
                  0,
                  packUsage + "\npack -- Pack square patterns into pattern with layers of panels. \n\n"
                              "Positional arguments: \n"
                              "  type size     pegboard type is square \n"
                              "  palette       input palette for background crop \n"
                              "  pattern ... patternN  pattern files \n\n"
                              "Named options: \n"
                              "  -o pattern    output pattern file \n"
                              "  --help        print this help message \n",
                  ""},
        // The escape passes a name like an option: processing succeeds and the palette is opened.
        ShellCase{{"pack", "square", "29", "p.txt", "a.txt", "", "-o"},
                  1,
                  "",
                  "Failed to open p.txt: there is no such file\n"},
        ShellCase{{"pack", "square", "-1", "p.txt", "a.txt"},
                  1,
                  "",
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"-1\" to unsigned int.\n"}));

// Descriptions start at column 16 where the name leaves at least two blanks before it:
// "--perceptual" has 12 characters, and 2 + 12 + 2 = 16. A longer name pushes its description to
// the right, so "--crop x y width height" with 23 characters starts it at 27. Continued
// descriptions return to column 16. In the usage, the line ending in "[--boards CxR]" has 67
// characters, and "[--dithering]" would bring it to 81, so it wraps there.
TEST(SubcommandHelp, WrapsUsageAndRows)
{
    // The three required files are not given, but a request for help comes before the check for
    // missing values, so the run succeeds.
    const auto result = runQuilto({"picture", "--help"});
    EXPECT_EQ(result.exitCode, 0);
    // The whole text is compared, so adding an option or rewording a description also changes this
    // expectation, and can move the line breaks of the usage after it.
    EXPECT_EQ(result.out,
              "Usage: quilto picture [--crop x y width height] [--crop-transparent]\n"
              "        [--hsv-weights H S V] [--transparent-color R G B]\n"
              "        [--transparent-threshold x] [--transparent-position x y]\n"
              "        [--transparent-alpha] [--pegboard type size] [--boards CxR]\n"
              "        [--dithering] [--sharp] [--perceptual] [--only list] [--exclude list]\n"
              "        [--finish list] [--max-colors N] [--clean] [--min-count N] [--help]\n"
              "        picture palette pattern\n"
              "\n"
              "picture -- Generate pattern from a picture and palette. \n"
              "\n"
              "Positional arguments: \n"
              "  picture       picture file \n"
              "  palette       palette file \n"
              "  pattern       pattern file \n"
              "\n"
              "Named options: \n"
              "  --crop x y width height  image crop \n"
              "  --crop-transparent  crop transparent borders of image \n"
              "  --hsv-weights H S V  color distance HSV weights \n"
              "  --transparent-color R G B  RGB color normalized to 0.0-1.0 \n"
              "  --transparent-threshold x  threshold box side in the range 0.0-1.0 \n"
              "  --transparent-position x y  position in image to pick transparent color \n"
              "  --transparent-alpha  transparent where alpha is below 128 \n"
              "  --pegboard type size  pegboard types are square | hex | circle \n"
              "  --boards CxR  C x R square boards of the palette's board size, for \n"
              "                --pegboard \n"
              "  --dithering   dithering \n"
              "  --sharp       pegboard cells take the mean of the pixels they cover, pixel \n"
              "                art keeps its pixels \n"
              "  --perceptual  color distance CIEDE2000 in CIELAB \n"
              "  --only list   use only these beads: symbols or codes, comma-separated \n"
              "  --exclude list  leave out these beads: symbols or codes \n"
              "  --finish list  use beads of these finishes, comma-separated, or all; a \n"
              "                palette whose beads have finishes gives solid beads only \n"
              "  --max-colors N  use at most N beads, those that suit the picture best \n"
              "  --clean       single beads without a neighbour of their colour take the \n"
              "                colour of most of their neighbours \n"
              "  --min-count N  colours used fewer than N times give way to the nearest kept \n"
              "  --help        print this help message \n");
}

// An option with a fixed number of values takes the next arguments whatever they look like. That
// differs from the list of pack, which ends at an option name.
TEST(SubcommandHelp, HelpGivenAsValueIsConsumed)
{
    // "--help" is the text of -o here, so processing goes on to the missing type.
    const auto result = runQuilto({"create", "-o", "--help"});
    EXPECT_EQ(result.exitCode, 1);
    // The same error as for create without arguments: -o received its value, so it is not the
    // option that is reported.
    EXPECT_EQ(result.err, "The required value 'type' was not assigned. \n\n" + createUsage);
}

// With "--help" as the type and "3" as the size both positional values are filled, so the
// arguments are accepted and the run fails later, over a type that does not exist.
TEST(SubcommandHelp, EmptyArgumentEscapesTheNext)
{
    // The escape text is empty, so "" makes "--help" positional.
    const auto result = runQuilto({"create", "", "--help", "3"});
    EXPECT_EQ(result.exitCode, 1);
    // Help would have been printed here, so the empty stream shows that "--help" was not taken as
    // an option.
    EXPECT_EQ(result.out, "");
    // The wording of the error is left open. What matters is that no usage text follows, because
    // that would mean the arguments themselves had been rejected.
    EXPECT_EQ(result.err.find("Usage"), std::string::npos) << result.err;
}

} // namespace
