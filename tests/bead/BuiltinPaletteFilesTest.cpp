/*
 * Checks the palette files in the resources directory as raw bytes and then as palettes. Each
 * parameter records a file's size, its first line and the first character of every line in order.
 * The test cuts the text at its line ends, collects those characters, and afterwards gives the
 * same text to readPalette to see that exactly the listed symbols are defined. A second test holds
 * facts that belong to single files.
 */
#include "bead/Palette.h"
#include "tests/bead/TextStreams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace ZARV;
using Quilto::Palette;

namespace {

// The end must be below the largest value of char, or the counter could never pass it.
std::string symbolRange(char first, char last)
{
    std::string symbols;
    for (char c = first; c <= last; ++c)
        symbols += c;
    return symbols;
}

const std::string digits = symbolRange('0', '9');
const std::string lower = symbolRange('a', 'z');
const std::string upper = symbolRange('A', 'Z');

struct PaletteFile {
    const char* name;
    std::uint32_t bytes;
    // A symbol used by several lines is repeated here once for each of them.
    std::string symbols; // one per line, in file order
    std::string firstLine;
};

std::string readFile(const std::string& name)
{
    // Binary mode keeps carriage returns on platforms that translate line ends, so sizes and
    // offsets count real bytes. A missing file yields an empty string, which then fails the size
    // check.
    std::ifstream in(std::string(QUILTO_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const std::string white = "0 1.0 1.0 1.0";

void PrintTo(const PaletteFile& file, std::ostream* out) { *out << file.name; }

class BuiltinPaletteFile : public testing::TestWithParam<PaletteFile> {};

TEST_P(BuiltinPaletteFile, LayoutAndContent)
{
    const PaletteFile& file = GetParam();
    const std::string text = readFile(file.name);
    EXPECT_EQ(text.size(), file.bytes);

    std::string symbols, lastLine;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos)
            << "line " << symbols.size() + 1 << " lacks its carriage return and line feed";
        const std::string line = text.substr(start, end - start);
        // A line feed without its carriage return does not end a line in the search above, so it
        // would be left inside this one.
        ASSERT_EQ(line.find('\n'), std::string::npos);
        if (symbols.empty()) {
            EXPECT_EQ(line, file.firstLine);
        }
        // substr accepts an empty line and adds nothing, so a blank line shows up as a missing
        // character in the final comparison.
        symbols += line.substr(0, 1);
        start = end + 2;
    }
    EXPECT_EQ(symbols, file.symbols);

    TextSource source(text);
    Palette palette;
    ASSERT_TRUE(Quilto::readPalette(source.stream, palette));
    std::uint32_t defined = 0;
    // The counter is wider than a byte so that it can reach 256 and end the loop.
    for (std::uint32_t s = 0; s < 256; ++s) {
        const bool listed = file.symbols.find(char(s)) != std::string::npos;
        EXPECT_EQ(!palette.isFree(std::uint8_t(s)), listed) << s;
        if (listed) {
            ++defined;
            const Color color = palette.colorOf(std::uint8_t(s));
            for (float component : {color.red(), color.green(), color.blue()}) {
                EXPECT_GE(component, 0.0f) << s;
                EXPECT_LE(component, 1.0f) << s;
            }
        }
    }
    EXPECT_GT(defined, 0u);
}

// The artkal list is made of 61 symbols with one line each, up to Y, followed by 28 lines that all
// start with Z: 89 lines but 62 symbols.
INSTANTIATE_TEST_SUITE_P(
    Files, BuiltinPaletteFile,
    testing::Values(PaletteFile{"palettes/artkal.txt", 4160,
                                digits + lower + upper.substr(0, 25) + std::string(28, 'Z'), white},
                    PaletteFile{"palettes/artkal_mini.txt", 4034,
                                digits + lower + upper.substr(0, 25) + std::string(27, 'Z'), white},
                    PaletteFile{"palettes/hama.txt", 1478, digits + lower.substr(0, 22), white},
                    PaletteFile{"palettes/hama_mini.txt", 1478, digits + lower.substr(0, 22), white},
                    PaletteFile{"palettes/ikea.txt", 716, "awrgbyuopn", "a 0 0 0"},
                    PaletteFile{"palettes/nabbi.txt", 1386, digits + lower.substr(0, 20),
                                "0 0.078431372549 0.078431372549 0.078431372549"},
                    PaletteFile{"palettes/quilto.txt", 2044, digits + lower + upper.substr(0, 9), white},
                    PaletteFile{"palettes/quilto_mini.txt", 756, digits + lower.substr(0, 7), white}),
    [](const testing::TestParamInfo<PaletteFile>& info) {
        // Skips the nine characters of "palettes/"; the next line drops ".txt", so
        // "palettes/hama_mini.txt" becomes "hama_mini".
        std::string name = info.param.name + 9;
        return name.substr(0, name.size() - 4);
    });

TEST(BuiltinPaletteFiles, DetailsOfSingleFiles)
{
    EXPECT_EQ(readFile("palettes/hama.txt"), readFile("palettes/hama_mini.txt"));
    // The first line, "a 0 0 0" with its two line end bytes, takes bytes 0 to 8, so the second
    // starts at 9.
    EXPECT_EQ(readFile("palettes/ikea.txt").substr(9, 9), "w 1 1 1\r\n");

    TextSource artkal(readFile("palettes/artkal.txt"));
    Palette palette;
    Quilto::readPalette(artkal.stream, palette);
    // Many lines define Z and a later line replaces an earlier one, so this is the colour of the
    // last: 52, 64 and 66 of 255.
    const Color z = palette.colorOf('Z');
    EXPECT_FLOAT_EQ(z.red(), 0.203921568627f);
    EXPECT_FLOAT_EQ(z.green(), 0.250980392157f);
    EXPECT_FLOAT_EQ(z.blue(), 0.258823529412f);
}

} // namespace
