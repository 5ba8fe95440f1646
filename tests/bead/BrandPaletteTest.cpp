// The built-in brand palettes against the bead colour data they are made from.
#include "app/commands/QuiltoSubcommand.h"
#include "bead/Palette.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Quilto::Palette;

namespace {

// The macro is a string literal that joins the one after it. The data lies beside the source
// directory, not in it, so it may be absent, and the test that reads it checks for the directory
// first.
const std::filesystem::path data = QUILTO_SOURCE_DIR "/../shared/corpus/beadcolors";

// One line of a range's CSV, with the colour as byte steps from 0 to 255.
struct Row {
    std::string code, name;
    int rgb[3];
};

// A file that cannot be opened gives no rows rather than an error, so the caller has to check for
// an empty result.
std::vector<Row> readCsv(const std::string& range)
{
    std::ifstream in(data / (range + ".csv"));
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        // EXPECT records the failure but does not leave the function, so the check below must
        // still skip the row before fields[4] is read. A comma inside a name makes seven fields
        // and is reported here.
        EXPECT_EQ(fields.size(), 6u) << range << ": " << line;
        if (fields.size() != 6)
            continue;
        // The sixth field is only counted. stoi throws on text that is no number, which fails the
        // running test.
        rows.push_back({fields[0], fields[1], {std::stoi(fields[2]), std::stoi(fields[3]), std::stoi(fields[4])}});
    }
    return rows;
}

// A code listed twice, or two codes of exactly one colour, cannot both be right.
std::vector<Row> keptRows(const std::vector<Row>& rows)
{
    // Both counts run over all rows before any row is judged, so every copy of a duplicate goes,
    // not just the later ones. A row dropped for its code still counts for its colour: with A red,
    // A blue and B red, nothing is kept.
    std::map<std::string, int> codes;
    std::map<std::vector<int>, int> colours;
    for (const Row& row : rows) {
        ++codes[row.code];
        ++colours[{row.rgb[0], row.rgb[1], row.rgb[2]}];
    }
    std::vector<Row> kept;
    for (const Row& row : rows)
        if (codes[row.code] == 1 && colours[{row.rgb[0], row.rgb[1], row.rgb[2]}] == 1)
            kept.push_back(row);
    return kept;
}

// The finish a bead's name gives: an effect word anywhere, or a metal's name alone.
std::string finishByName(const std::string& name)
{
    std::vector<std::string> words;
    std::string word;
    // The added blank closes the last word, which would otherwise never be pushed. Anything but a
    // letter splits, so "Green (Glow in the Dark)" gives green, glow, in, the, dark. The casts
    // matter because isalpha and tolower are undefined for negative char values.
    for (const char c : name + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!word.empty())
            words.push_back(std::exchange(word, {}));
    }
    // The order decides when a name holds several markers: "Clear Glitter" is glitter because that
    // entry comes before translucent. Only whole words match.
    const std::pair<const char*, std::set<std::string>> effects[] = {
        {"glow", {"glow"}},
        {"glitter", {"glitter"}},
        {"pearl", {"pearl", "pearlescent"}},
        {"neon", {"neon", "fluorescent"}},
        {"translucent", {"transparent", "translucent", "clear"}},
        {"metallic", {"metallic"}}};
    for (const auto& [finish, markers] : effects)
        for (const std::string& w : words)
            if (markers.count(w))
                return finish;
    // "Gold" alone is metallic, while "Old Gold" has two words and stays solid, as there the metal
    // only describes a colour.
    if (words.size() == 1 && std::set<std::string>{"gold", "silver", "bronze", "copper"}.count(words[0]))
        return "metallic";
    return "solid";
}

// EXPECT is used because ASSERT returns without a value and would not compile here. After a failed
// load the caller goes on with whatever the palette holds.
Palette load(const std::string& name)
{
    Palette palette;
    EXPECT_TRUE(Quilto::QuiltoSubcommand::loadPalette(name, palette)) << name;
    return palette;
}

// Symbols a guide can print and a command line can list.
bool readable(std::uint8_t symbol)
{
    // In Latin-1 this leaves out the control bytes, the blank, the no-break space 0xA0 and the
    // soft hyphen 0xAD, none of which shows reliably in print.
    return (symbol > 0x20 && symbol < 0x7F && symbol != '.' && symbol != ',') || (symbol > 0xA0 && symbol != 0xAD);
}

// The csv name, without its extension, also becomes the last part of the test's name, so it may
// hold only letters, digits and underscores.
struct Range {
    std::string csv;
    std::vector<std::string> palettes; // together they hold every kept row once
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// Range. Without it a failing parameter is printed as raw bytes.
void PrintTo(const Range& range, std::ostream* out) { *out << range.csv; }

class BrandPalette : public testing::TestWithParam<Range> {};

// Two counts together prove a one-to-one match: the palettes define as many symbols as there are
// kept rows, and each kept code, unique by then, is found exactly once. So no symbol is left over
// for a colour the data lacks.
TEST_P(BrandPalette, HoldsEveryKeptColourByCodeAndName)
{
    // Only a missing directory skips the test. A single missing CSV gives no rows and fails the
    // check on kept below.
    if (!std::filesystem::exists(data))
        GTEST_SKIP() << "beadcolors not found in the shared corpus";
    const Range& range = GetParam();
    std::vector<Palette> palettes;
    std::size_t defined = 0;
    for (const std::string& name : range.palettes) {
        palettes.push_back(load(name));
        const std::vector<std::uint8_t> symbols = palettes.back().definedSymbols();
        defined += symbols.size();
        for (std::uint8_t symbol : symbols)
            EXPECT_TRUE(readable(symbol)) << name << " symbol " << unsigned(symbol);
    }
    const std::vector<Row> kept = keptRows(readCsv(range.csv));
    // Without this stop an empty list would let the loop over the rows pass with nothing compared.
    ASSERT_FALSE(kept.empty());
    // No colour of the palettes that the data does not list.
    EXPECT_EQ(defined, kept.size()) << range.csv;
    for (const Row& row : kept) {
        // Summed over all palettes of the range, so a code that stands in both artkal_s files
        // gives 2 and fails, just as a missing one gives 0.
        std::size_t found = 0;
        for (const Palette& palette : palettes) {
            const std::vector<std::uint8_t> symbols = palette.symbolsOfCode(row.code);
            found += symbols.size();
            if (symbols.empty())
                continue;
            // Some rows repeat the code as the name, and the palette then holds it once: H05 with
            // Red is "H05 Red", but C01 with C01 is just "C01".
            EXPECT_EQ(palette.nameOf(symbols[0]), row.name == row.code ? row.code : row.code + " " + row.name);
            EXPECT_EQ(palette.finishOf(symbols[0]), finishByName(row.name)) << row.code << " " << row.name;
            const ZARV::Color colour = palette.colorOf(symbols[0]);
            const float components[3] = {colour.red(), colour.green(), colour.blue()};
            // Twelve decimals and the reading as float keep each well within a thousandth of a step.
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_NEAR(components[c] * 255.0f, float(row.rgb[c]), 1e-3f) << row.code << " component " << c;
        }
        EXPECT_EQ(found, 1u) << range.csv << " " << row.code;
    }
}

// The lambda names each instance, as in
// Ranges/BrandPalette.HoldsEveryKeptColourByCodeAndName/hama_mini.
INSTANTIATE_TEST_SUITE_P(
    Ranges, BrandPalette,
    testing::Values(Range{"hama", {"brands/hama-midi.txt"}}, Range{"hama_mini", {"brands/hama-mini.txt"}},
                    Range{"hama_maxi", {"brands/hama-maxi.txt"}}, Range{"perler", {"brands/perler-midi.txt"}},
                    Range{"perler_mini", {"brands/perler-mini.txt"}}, Range{"nabbi", {"brands/nabbi-midi.txt"}},
                    Range{"artkal_s", {"brands/artkal-s.txt", "brands/artkal-s-effects.txt"}},
                    Range{"artkal_r", {"brands/artkal-r.txt"}}, Range{"artkal_a", {"brands/artkal-a.txt"}},
                    Range{"artkal_c", {"brands/artkal-c.txt"}}),
    [](const testing::TestParamInfo<Range>& info) { return info.param.csv; });

// The beads a crafter knows by their effect, and names that only sound like one.
TEST(BrandPalette, FinishesOfKnownBeads)
{
    // Finishes written out by hand, so this test needs no corpus and does not lean on
    // finishByName.
    const struct {
        const char *palette, *code, *finish;
    } cases[] = {
        {"brands/hama-midi.txt", "H01", "solid"},       {"brands/hama-midi.txt", "H19", "translucent"},
        {"brands/hama-midi.txt", "H39", "neon"},        {"brands/hama-midi.txt", "H55", "glow"},
        {"brands/hama-midi.txt", "H61", "metallic"},    {"brands/hama-midi.txt", "H64", "pearl"},
        {"brands/hama-midi.txt", "H73", "translucent"}, {"brands/artkal-s-effects.txt", "SL1", "glitter"},
        {"brands/artkal-r.txt", "R86", "solid"},        {"brands/artkal-c.txt", "CE03", "solid"},
        {"brands/hama-midi.txt", "H49", "solid"},
    };
    for (const auto& c : cases) {
        const Palette palette = load(c.palette);
        const std::vector<std::uint8_t> symbols = palette.symbolsOfCode(c.code);
        // It must be ASSERT, as symbols[0] below is undefined for an empty list.
        ASSERT_EQ(symbols.size(), 1u) << c.palette << " " << c.code;
        EXPECT_EQ(palette.finishOf(symbols[0]), c.finish) << c.palette << " " << c.code;
    }
    // The effect beads of Hama midi: 10 translucent, 10 neon, 3 glow, 3 metallic, 1 pearl.
    const Palette hama = load("brands/hama-midi.txt");
    std::map<std::string, int> counts;
    for (std::uint8_t symbol : hama.definedSymbols())
        ++counts[hama.finishOf(symbol)];
    // Comparing whole maps also fails on a finish that is not listed. The counts add up to 92
    // beads.
    EXPECT_EQ(counts,
              (std::map<std::string, int>{
                  {"glow", 3}, {"metallic", 3}, {"neon", 10}, {"pearl", 1}, {"solid", 65}, {"translucent", 10}}));
    EXPECT_EQ(hama.title, "Hama midi (5 mm)");
}

// A pattern keeps its symbols when it changes to another size of the same maker.
TEST(BrandPalette, SizesOfOneMakerShareTheSymbolOfEachCode)
{
    for (const std::vector<std::string>& family :
         std::vector<std::vector<std::string>>{{"brands/hama-midi.txt", "brands/hama-mini.txt", "brands/hama-maxi.txt"},
                                               {"brands/perler-midi.txt", "brands/perler-mini.txt"}}) {
        // Both maps start afresh for each family, so different makers may give one symbol to
        // different codes.
        std::map<std::string, std::uint8_t> symbolOfCode;
        std::map<std::uint8_t, std::string> codeOfSymbol;
        for (const std::string& name : family) {
            const Palette palette = load(name);
            for (std::uint8_t symbol : palette.definedSymbols()) {
                const std::string code(palette.codeOf(symbol));
                // emplace keeps an entry that is already there and returns it, so each check
                // compares with the first palette that held the key. This line catches a code that
                // changes its symbol, the next one a symbol that changes its code.
                EXPECT_EQ(symbolOfCode.emplace(code, symbol).first->second, symbol) << name << " " << code;
                EXPECT_EQ(codeOfSymbol.emplace(symbol, code).first->second, code) << name << " " << code;
            }
        }
    }
}

} // namespace
