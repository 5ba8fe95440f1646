// The whole tool on real files: a drawn picture, written as PNG by libpng
// and as JPEG by libjpeg, becomes a pattern, is packed into panels, shown
// layer by layer and written up as a LaTeX guide that pdflatex compiles.
#include "framework/codecs/Codecs.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <sys/stat.h>

using namespace QuiltoTest;

namespace {

// Runs the commands one after another in a temporary directory, each working on files that the
// fixture or an earlier command wrote there. SetUp draws one picture and stores it as PPM, PNG and
// two kinds of JPEG, pattern() turns one of these into a pattern file, and layersOf() and
// countBeads() read patterns back for comparison. The PPM result is the reference for the other
// formats, and the bead count of the PNG pattern must survive packing. A parameterised suite on
// the same fixture covers runs that must fail.
constexpr std::uint32_t width = 48, height = 32;

// Four flat quadrants in the palette's own colours, top row first.
std::vector<std::uint8_t> drawQuadrants()
{
    const std::uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<std::uint8_t> samples;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The row half adds 0 or 2 and the column half 0 or 1: pixel x = 30, y = 20 lies right
            // of 24 and below 16, so it takes colour 2 + 1 = 3, yellow.
            const auto& c = colors[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            samples.insert(samples.end(), c, c + 3);
        }
    return samples;
}

// Building from the iterator range keeps zero bytes, which binary PNG and JPEG data may contain.
std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The layers of a pattern file, each as its rows.
std::vector<std::vector<std::string>> layersOf(const std::string& pattern)
{
    std::vector<std::vector<std::string>> layers;
    std::vector<std::string> rows;
    // The first blank line ends the header. After it a blank line closes a layer, so
    // "square\n\nrg\nby\n\n" gives one layer with the rows "rg" and "by"; rows with no blank line
    // after them are not returned.
    std::size_t start = pattern.find("\n\n");
    // ASSERT_NE cannot be used here, as it returns without a value and this function has to return
    // one.
    EXPECT_NE(start, std::string::npos) << pattern;
    for (std::size_t at = start + 2; at < pattern.size();) {
        const std::size_t end = pattern.find('\n', at);
        const std::string line = pattern.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            layers.push_back(rows);
            rows.clear();
        } else {
            rows.push_back(line);
        }
    }
    return layers;
}

// Counts the cells that hold one of the four symbols of the fixture's palette; other characters,
// such as the dot of an empty cell, are left out. A symbol added to palette.txt has to be added
// here too.
std::size_t countBeads(const std::vector<std::vector<std::string>>& layers)
{
    std::size_t beads = 0;
    for (const auto& layer : layers)
        for (const auto& row : layer)
            beads += std::count_if(row.begin(), row.end(),
                                   [](char c) { return std::string("rgby").find(c) != std::string::npos; });
    return beads;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class RoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(directory + "/palette.txt", "r 1 0 0\ng 0 1 0\nb 0 0 1\ny 1 1 0\n");
        writeFile(directory + "/pattern.txt", "square\n\nrg\nby\n\n");
        const std::vector<std::uint8_t> samples = drawQuadrants();
        // A binary PPM is a short text header followed by the raw RGB bytes, so the samples can be
        // appended unchanged.
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        ppm.append(samples.begin(), samples.end());
        writeFile(directory + "/picture.ppm", ppm);

        PNGTest::Picture png;
        png.width = width;
        png.height = height;
        // The PNG writer takes separate rows: row y is the slice of 48 * 3 = 144 bytes that starts
        // at y * 144.
        for (std::uint32_t y = 0; y < height; ++y)
            png.rows.emplace_back(samples.begin() + y * width * 3, samples.begin() + (y + 1) * width * 3);
        writeFile(directory + "/picture.png", asText(PNGTest::writeWithLibpng(png)));

        JPEGOracle::Picture jpeg{width, height, 3, samples};
        writeFile(directory + "/baseline.jpg", asText(JPEGOracle::encode(jpeg, {false, 95, 2, 2, 0})));
        writeFile(directory + "/progressive.jpg", asText(JPEGOracle::encode(jpeg, {true, 95, 2, 1, 0})));
    }

    // Running inside the directory lets the tests pass bare file names, which then also appear
    // unchanged in the expected error messages.
    RunResult quilto(const std::vector<std::string>& arguments) { return runQuilto(arguments, directory); }

    // The output is named after the input, as in picture.png.txt, so the formats do not overwrite
    // each other and a later command can pick up the file by name. Text on stderr fails the test
    // even when the exit code is 0.
    std::string pattern(const std::string& picture)
    {
        const auto result = quilto({"picture", picture, "palette.txt", picture + ".txt", "--pegboard", "square", "20"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return readFile(directory + "/" + picture + ".txt");
    }

    // Initialised with the object, before SetUp() runs and writes its first file here.
    std::string directory = makeTempDirectory();
};

TEST_F(RoundTrip, PictureFormatsAgreeOnThePattern)
{
    const std::string reference = pattern("picture.ppm");
    const auto layers = layersOf(reference);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].size(), 20u);
    // With its 3:2 shape kept, the picture would fill 20 columns by about 13 rows, some 260 cells;
    // the bound of 19 * 12 = 228 leaves room for rounding at the edges.
    EXPECT_GT(countBeads(layers), 19u * 12u) << reference;
    EXPECT_EQ(pattern("picture.png"), reference);
    // JPEG blurs the quadrant borders a little; the cells inside them agree.
    for (const std::string jpeg : {"baseline.jpg", "progressive.jpg"}) {
        const std::string text = pattern(jpeg);
        // The comparison below reads as many characters of the reference as the text has, so
        // unequal lengths must stop the test first.
        ASSERT_EQ(text.size(), reference.size()) << jpeg;
        // Counts the positions where both texts agree: equal_to gives 1 or 0 for each pair and
        // plus adds them up. Header and line ends are counted too, so up to a tenth of all
        // characters may differ.
        const auto same = std::inner_product(text.begin(), text.end(), reference.begin(), std::size_t(0), std::plus<>(),
                                             std::equal_to<>());
        EXPECT_GE(double(same) / double(text.size()), 0.9) << jpeg << "\n" << text;
    }
}

TEST_F(RoundTrip, PatternIsPackedShownAndWrittenUp)
{
    // This call has to come first, because it also writes the picture.png.txt that pack reads.
    const auto beads = countBeads(layersOf(pattern("picture.png")));

    auto result = quilto({"pack", "-o", "packed.txt", "square", "8", "palette.txt", "picture.png.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto panels = layersOf(readFile(directory + "/packed.txt"));
    // A pattern 20 cells wide cannot fit on one panel of 8 by 8, so a single panel would mean that
    // nothing was split.
    ASSERT_GT(panels.size(), 1u);
    for (const auto& panel : panels) {
        EXPECT_LE(panel.size(), 8u);
        for (const auto& row : panel)
            EXPECT_LE(row.size(), 8u);
    }
    EXPECT_EQ(countBeads(panels), beads) << "every bead lands in exactly one panel";

    result = quilto({"show", "palette.txt", "packed.txt", "board.png", "-s", "4"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        // The first image keeps the plain name and the later ones are numbered from 1: three
        // panels give board.png, board_1.png and board_2.png.
        const std::string name = k == 0 ? "board.png" : "board_" + std::to_string(k) + ".png";
        const std::string file = readFile(directory + "/" + name);
        PNGTest::Picture image;
        ASSERT_TRUE(PNGTest::readWithLibpng(PNGTest::Bytes(file.begin(), file.end()), image)) << name;
        EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
        // The lower bound grows with the columns of the panel's first row: 8 columns need at least
        // 40 pixels at -s 4.
        EXPECT_GE(image.width, 5u * panels[k][0].size()) << name;
    }
    // The number after the last one used must be free, which shows that there are no more images
    // than panels.
    EXPECT_FALSE(exists(directory + "/board_" + std::to_string(panels.size()) + ".png"));

    result = quilto({"instruction", "--mirror", "palette.txt", "packed.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(result.out.rfind("\\documentclass", 0), 0u);
    writeFile(directory + "/guide.tex", result.out);
    // The skip leaves the test at this point, so only the compilation depends on pdflatex; the
    // checks above have already run.
    if (std::system("command -v pdflatex >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdflatex is not installed; the guide was not compiled";
    // The cd keeps the guide's .log and .pdf in the test directory. Nonstop mode keeps pdflatex
    // from waiting for input, and halting on an error makes a broken guide show in the exit
    // status.
    const std::string compile =
        "cd " + directory + " && pdflatex -interaction=nonstopmode -halt-on-error guide.tex >/dev/null 2>&1";
    EXPECT_EQ(std::system(compile.c_str()), 0) << readFile(directory + "/guide.log");
    EXPECT_FALSE(readFile(directory + "/guide.pdf").empty());
}

// One failing command line and the exact text it must print on stderr.
struct UserError {
    std::vector<std::string> arguments;
    std::string err;
};

// GoogleTest finds this overload through the namespace of UserError and uses it to show a failing
// parameter as its command line instead of as raw bytes.
void PrintTo(const UserError& error, std::ostream* out)
{
    for (const std::string& argument : error.arguments)
        *out << argument << ' ';
}

// RoundTrip already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. Each case gets the fixture's valid files, so
// that the error comes from the one argument that is wrong.
class FirstErrors : public RoundTrip, public testing::WithParamInterface<UserError> {};

// What a user meets first: missing files, formats that are not supported,
// numbers that do not convert, refused combinations. Each exits with 1 and
// leaves no output file behind.
TEST_P(FirstErrors, AreReportedAndWriteNothing)
{
    const auto result = quilto(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, GetParam().err);
    // These are the output names used by commands that could otherwise succeed, and SetUp()
    // creates neither, so finding one means that the failed command wrote it.
    EXPECT_FALSE(exists(directory + "/out.txt"));
    EXPECT_FALSE(exists(directory + "/out.png"));
}

// Each UserError becomes a test of its own. Messages are compared in full, so a change of wording
// in the program has to be repeated here; only the list of readable formats is taken from
// readFormats() and follows the codecs. In the crop case the picture is 48 pixels wide and the cut
// 10, so the left edge may be at most 48 - 10 = 38, and 40 is refused.
INSTANTIATE_TEST_SUITE_P(
    Commands, FirstErrors,
    testing::Values(
        UserError{{"picture", "missing.png", "palette.txt", "out.txt"},
                  "Failed to open missing.png: there is no such file\n"},
        UserError{{"picture", "picture.png", "missing.txt", "out.txt"},
                  "Failed to open missing.txt: there is no such file\n"},
        UserError{{"picture", "picture.png", "palettes/HAMA.txt", "out.txt"},
                  "Failed to open palettes/HAMA.txt: there is no folder palettes\nThe closest built-in name is "
                  "palettes/hama.txt (quilto builtin "
                  "lists them all).\n"},
        UserError{{"picture", "palette.txt", "palette.txt", "out.txt"},
                  "Failed to load palette.txt\nIt is no picture quilto reads: " + ZARV::Codecs::readFormats() +
                      " or quilto's own image files.\n"},
        UserError{{"picture", "picture.png", "palette.txt", "out.txt", "--pegboard", "star", "9"},
                  "Pegboard type star is not supported. \n"},
        UserError{{"picture", "picture.png", "palette.txt", "out.txt", "--pegboard", "hex", "9", "--dithering"},
                  "Dithering is only supported for square patterns. \n"},
        UserError{{"picture", "picture.png", "palette.txt", "out.txt", "--crop", "40", "0", "10", "10"},
                  "ZARV class ZARV::BoundException<int>: Value (40) out of bound (38). \n"},
        UserError{{"picture", "picture.png", "palette.txt", "out.txt", "--pegboard", "square", "-"},
                  "ZARV class ZARV::Text::ConversionException: Failed to convert \"-\" to unsigned int.\n"},
        UserError{{"show", "palette.txt", "pattern.txt", "out.xyz"}, "out.xyz is not a supported format. \n"},
        UserError{{"show", "palette.txt", "missing.txt", "out.png"},
                  "Failed to open missing.txt: there is no such file\n"},
        UserError{{"pack", "-o", "out.txt", "square", "0", "palette.txt", "palette.txt"},
                  "Panel size must be at least 1.\n"},
        UserError{{"pack", "-o", "out.txt", "hex", "8", "palette.txt", "palette.txt"},
                  "Pattern type must be \"square\".\n"},
        UserError{{"instruction", "palette.txt", "missing.txt", "--mirror"},
                  "Failed to open missing.txt: there is no such file\n"},
        UserError{{"create", "square", "3", "-o", "missing/out.txt"},
                  "Failed to open missing/out.txt: there is no folder missing\n"}));

} // namespace
