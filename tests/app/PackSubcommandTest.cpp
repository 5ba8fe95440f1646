// The pack command run as a real process; its output pattern is read back as text.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

const std::string notice = "Binary correlation not implemented, partial packing fall back to full panel packing.\n";

// Square layers of rows, in file order.
using Layer = std::vector<std::string>;

std::vector<Layer> layersOf(const std::string& text)
{
    std::vector<Layer> layers;
    const std::string header = "square\n\n";
    if (text.compare(0, header.size(), header) != 0)
        return layers;
    Layer current;
    for (std::size_t at = header.size(); at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (line.empty()) {
            layers.push_back(current);
            current.clear();
        } else
            current.push_back(line);
    }
    return layers;
}

std::string patternText(const std::vector<Layer>& layers)
{
    std::string text = "square\n\n";
    for (const Layer& layer : layers) {
        for (const std::string& row : layer)
            text += row + "\n";
        text += "\n";
    }
    return text;
}

// A layer of x beads; the rows and columns given as ranges [begin, end) hold them, the rest is ".".
Layer block(unsigned width, unsigned height, unsigned x0 = 0, unsigned x1 = ~0u, unsigned y0 = 0, unsigned y1 = ~0u)
{
    Layer layer(height, std::string(width, '.'));
    for (unsigned y = y0; y < std::min(y1, height); ++y)
        for (unsigned x = x0; x < std::min(x1, width); ++x)
            layer[y][x] = 'x';
    return layer;
}

std::vector<std::pair<std::size_t, std::size_t>> sizes(const std::vector<Layer>& layers)
{
    std::vector<std::pair<std::size_t, std::size_t>> result;
    for (const Layer& layer : layers)
        result.emplace_back(layer.empty() ? 0 : layer[0].size(), layer.size());
    return result;
}

class PackCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = QuiltoTest::makeTempDirectory();
        writeFile(directory + "/palette.txt", "x 0 0 0\ny 1 1 1\n");
    }

    std::string file(const std::string& name, const std::vector<Layer>& layers)
    {
        writeFile(directory + "/" + name, patternText(layers));
        return name;
    }

    QuiltoTest::RunResult pack(const std::string& size, std::vector<std::string> patterns,
                               std::vector<std::string> options = {})
    {
        // The typical call: options after the file names.
        std::vector<std::string> arguments{"pack", "square", size, "palette.txt"};
        arguments.insert(arguments.end(), patterns.begin(), patterns.end());
        arguments.insert(arguments.end(), options.begin(), options.end());
        return runQuilto(arguments, directory);
    }

    std::string directory;
};

using Sizes = std::vector<std::pair<std::size_t, std::size_t>>;

} // namespace

TEST_F(PackCommand, FullLayersAreCutIntoPanelBands)
{
    struct Case {
        unsigned width, height;
        Sizes expected;
    };
    const Case cases[] = {
        // Less than half a panel left over: the box is centred on the panels it needs.
        {40, 40, {{20, 20}, {20, 20}, {20, 20}, {20, 20}}},
        {50, 50, {{29, 29}, {21, 29}, {29, 21}, {21, 21}}},
        {29, 29, {{29, 29}}},
        {33, 1, {{16, 1}, {17, 1}}},
        {32, 1, {{16, 1}, {16, 1}}},
        // Three panels share a rest of one: no strip of one peg.
        {59, 1, {{15, 1}, {29, 1}, {15, 1}}},
        {1, 59, {{1, 15}, {1, 29}, {1, 15}}},
    };
    for (const Case& c : cases) {
        const auto result = pack("29", {file("in.txt", {block(c.width, c.height)})});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(sizes(layersOf(result.out)), c.expected) << c.width << " x " << c.height;
    }

    const auto same = pack("29", {file("in.txt", {block(29, 29)})});
    EXPECT_EQ(layersOf(same.out), std::vector<Layer>{block(29, 29)});
}

TEST_F(PackCommand, BandsDoNotDependOnWhereTheBeadsBegin)
{
    struct Case {
        unsigned start, beads;
        Sizes expected;
    };
    const Case cases[] = {
        {0, 39, {{19, 1}, {20, 1}}}, {9, 39, {{19, 1}, {20, 1}}},          {19, 39, {{19, 1}, {20, 1}}},
        {3, 33, {{16, 1}, {17, 1}}}, {7, 59, {{15, 1}, {29, 1}, {15, 1}}}, {5, 50, {{29, 1}, {21, 1}}},
    };
    for (const Case& c : cases) {
        // Background before the beads, and after them so that no row ends with them.
        const auto result = pack("29", {file("in.txt", {block(c.start + c.beads + 4, 1, c.start, c.start + c.beads)})});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(sizes(layersOf(result.out)), c.expected) << c.beads << " from " << c.start;
    }
    // The columns of each band are the beads', in order.
    const auto result = pack("29", {file("in.txt", {block(50, 1, 9, 48)})});
    const std::vector<Layer> layers = layersOf(result.out);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0][0] + layers[1][0], std::string(39, 'x'));
}

TEST_F(PackCommand, LayersAreCroppedToTheirBeadsAndKeepBackgroundSymbols)
{
    Layer layer = block(12, 12, 2, 8, 5, 10);
    layer[6][3] = 'z';
    layer[7][4] = '.';
    layer[0][0] = 'q';
    const auto result = pack("6", {file("in.txt", {layer})});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Layer expected = block(6, 5);
    expected[1][1] = 'z';
    expected[2][2] = '.';
    EXPECT_EQ(layersOf(result.out), std::vector<Layer>{expected});
    // Symbols the palette lacks are background, and said so once.
    EXPECT_EQ(result.err,
              "Warning: the palette palette.txt has no colour for \"q\" (1 cell), \"z\" (1 cell); "
              "those cells count as background.\n");
}

TEST_F(PackCommand, LayersWithoutBeadsAddNothing)
{
    const auto result = pack("29", {file("in.txt", {block(4, 4, 0, 0), block(2, 2), block(3, 3, 0, 0)})});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(layersOf(result.out), std::vector<Layer>{block(2, 2)});

    const auto empty = pack("29", {file("empty.txt", {block(4, 4, 0, 0)})});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "square\n\n");
}

TEST_F(PackCommand, SecondPartialPanelPrintsTheNoticeOnce)
{
    // Two opposite corners of a 6 × 6 box leave pegs more than two cells from any bead.
    Layer partial = block(6, 6, 0, 0);
    partial[0][0] = partial[5][5] = 'x';
    // The four corners of a 5 × 5 box reach every peg.
    Layer full = block(5, 5, 0, 0);
    full[0][0] = full[0][4] = full[4][0] = full[4][4] = 'x';

    struct Case {
        const char* name;
        std::vector<Layer> layers;
        bool noticed;
    };
    const Case cases[] = {
        {"one partial", {partial, full}, false},
        {"full panels only", {full, full, full}, false},
        {"partial, full, partial, partial", {partial, full, partial, partial}, true},
    };
    for (const Case& c : cases) {
        const auto result = pack("29", {file("in.txt", c.layers)});
        ASSERT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(result.err, c.noticed ? notice : "") << c.name;
        EXPECT_EQ(layersOf(result.out), c.layers) << c.name;
    }

    // The notice counts partial panels across input patterns.
    const std::string name = file("partial.txt", {partial});
    const auto twice = pack("29", {name, name});
    EXPECT_EQ(twice.err, notice);
    EXPECT_EQ(layersOf(twice.out).size(), 2u);
}

TEST_F(PackCommand, BeadsReachAcrossMaskWords)
{
    // Rows wider than one 32-bit mask word: the gap after column 30 is covered from both sides only
    // when growth carries from bit 31 into the next word; a gap one column wider is not.
    const Layer closes{std::string(31, 'x') + "...." + std::string(5, 'x')};
    const Layer opens{std::string(31, 'x') + "....." + std::string(4, 'x')};
    const auto full = pack("64", {file("in.txt", {closes, closes})});
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(layersOf(full.out).size(), 2u);
    const auto partial = pack("64", {file("in.txt", {opens, opens})});
    EXPECT_EQ(partial.err, notice);
}

TEST_F(PackCommand, WritesToTheNamedFile)
{
    const std::string in = file("in.txt", {block(40, 40)});
    const auto console = pack("29", {in});
    const auto named = pack("29", {in}, {"-o", "out.txt"});
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(readFile(directory + "/out.txt"), console.out);
    const auto first = runQuilto({"pack", "-o", "first.txt", "square", "29", "palette.txt", in}, directory);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(readFile(directory + "/first.txt"), console.out);

    const auto unopenable = pack("29", {in}, {"-o", "missing/out.txt"});
    EXPECT_EQ(unopenable.exitCode, 1);
    EXPECT_EQ(unopenable.err, "Failed to open missing/out.txt: there is no folder missing\n");
}

TEST_F(PackCommand, RefusesWhatItCannotPack)
{
    const std::string in = file("in.txt", {block(3, 3)});
    writeFile(directory + "/hex.txt", "hex\n\nx x \n\n");
    writeFile(directory + "/empty.txt", "square\n\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"pack", "hex", "29", "palette.txt", in}, "Pattern type must be \"square\".\n"},
        {{"pack", "round", "29", "palette.txt", in}, "Pattern type must be \"square\".\n"},
        {{"pack", "square", "0", "palette.txt", in}, "Panel size must be at least 1.\n"},
        {{"pack", "square", "29", "palette.txt", in, "hex.txt"}, "Pattern type in hex.txt is not \"square\".\n"},
        {{"pack", "square", "29", "palette.txt", in, "missing.txt"},
         "Failed to open missing.txt: there is no such file\n"},
        {{"pack", "square", "29", "palette.txt", in, "empty.txt", "-o", "out.txt"},
         "Pattern empty.txt holds no layer.\n"},
        // Would wrap around to one panel of 2^32 - 1 pegs.
        {{"pack", "square", "-1", "palette.txt", in},
         "ZARV class ZARV::Text::ConversionException: Failed to convert \"-1\" to unsigned int.\n"},
    };
    for (const Case& c : cases) {
        const auto result = runQuilto(c.arguments, directory);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(readFile(directory + "/out.txt").empty());
    }
}
