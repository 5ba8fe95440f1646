// picture --sharp run as a real process: pixel art drawn at whole multiples
// must come out as the exact one-pixel-per-cell pattern, placed on the board.
#include "bead/BeadPattern.h"
#include "tests/app/PictureFiles.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace QuiltoTest;

namespace {

// Eight clearly distinct colours and a magenta background that the
// transparency cases key out.
const std::vector<PaletteEntry> spriteColours = {{'k', 0, 0, 0},      {'w', 255, 255, 255}, {'r', 220, 20, 30},
                                                 {'g', 30, 200, 40},  {'b', 20, 40, 210},   {'y', 240, 230, 20},
                                                 {'o', 250, 130, 10}, {'p', 130, 40, 150},  {'m', 255, 0, 255}};

// A sprite of palette indices, top row first: a pseudo-random scatter with a
// checkerboard corner, so that single-pixel detail is present everywhere.
using Sprite = std::vector<std::vector<unsigned>>;

Sprite makeSprite(unsigned width, unsigned height, std::uint32_t seed)
{
    Sprite sprite(height, std::vector<unsigned>(width));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            sprite[y][x] = x < width / 2 && y < height / 2 ? (x + y) % 2 : (seed >> 16) % spriteColours.size();
        }
    return sprite;
}

// The sprite with every pixel drawn as a factor × factor block.
std::string draw(const Sprite& sprite, unsigned factor)
{
    Rows rows;
    for (const auto& spriteRow : sprite)
        for (unsigned i = 0; i < factor; ++i) {
            rows.emplace_back();
            for (unsigned index : spriteRow)
                for (unsigned j = 0; j < factor; ++j)
                    rows.back().insert(rows.back().end(), {spriteColours[index].red, spriteColours[index].green,
                                                           spriteColours[index].blue});
        }
    return ppm(rows);
}

const std::vector<std::string> keyOutMagenta = {"--transparent-color", "1", "0", "1"};

class PictureSharpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        writeFile(path("palette.txt"), paletteText(spriteColours));
    }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    // The pattern rows written for the picture, or an empty list when the command failed.
    std::vector<std::string> rows(const std::string& picture, std::vector<std::string> options)
    {
        writeFile(path("in.ppm"), picture);
        std::remove(path("out.txt").c_str());
        std::vector<std::string> arguments = {"picture", path("in.ppm"), path("palette.txt"), path("out.txt")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult result = runQuilto(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::ifstream file(path("out.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            if (!line.empty() && line != "square")
                lines.push_back(line);
        return lines;
    }

    std::string directory;
};

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The rows of part laid on an empty size × size board with its top-left cell at (x, y).
std::vector<std::string> onBoard(const std::vector<std::string>& part, unsigned size, unsigned x, unsigned y)
{
    std::vector<std::string> board(size, std::string(size, '.'));
    for (unsigned row = 0; row < part.size(); ++row)
        board[y + row].replace(x, part[row].size(), part[row]);
    return board;
}

} // namespace

TEST_F(PictureSharpTest, WholeMultiplesMapExactlyOnSquareBoards)
{
    const Sprite sprite = makeSprite(12, 12, 7);
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, keyOutMagenta}) {
        const std::vector<std::string> exact = rows(draw(sprite, 1), options);
        ASSERT_EQ(exact.size(), 12u);
        for (unsigned factor = 1; factor <= 4; ++factor)
            EXPECT_EQ(rows(draw(sprite, factor), with(options, {"--sharp", "--pegboard", "square", "12"})), exact)
                << "drawn " << factor << "x, " << options.size() << " transparency arguments";
        // Dithering works on the cell colours, which here are the sprite's own,
        // so nothing is diffused; mostly transparent cells are emptied after.
        std::vector<std::string> dithered = rows(draw(sprite, 1), {"--dithering"});
        if (!options.empty())
            for (std::string& row : dithered)
                std::replace(row.begin(), row.end(), 'm', '.');
        EXPECT_EQ(rows(draw(sprite, 3), with(options, {"--sharp", "--dithering", "--pegboard", "square", "12"})),
                  dithered);
    }
}

TEST_F(PictureSharpTest, FourHundredPixelStripesOnFourPegs)
{
    // Stretching between the outer pegs blends these; by area each row is one stripe.
    const Sprite stripes = {{2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}};
    EXPECT_EQ(rows(draw(stripes, 100), {"--sharp", "--pegboard", "square", "4"}),
              (std::vector<std::string>{"rrrr", "gggg", "bbbb", "kkkk"}));
}

TEST_F(PictureSharpTest, SmallerSpritesAreCentredAtOnePixelPerCell)
{
    struct Case {
        unsigned width, height, board, x, y;
    };
    // The free cells split evenly, the odd one going to the right and bottom.
    const Case cases[] = {{5, 5, 9, 2, 2}, {4, 6, 9, 2, 1}, {6, 3, 7, 0, 2}, {1, 1, 4, 1, 1}};
    for (const Case& c : cases) {
        const std::string picture = draw(makeSprite(c.width, c.height, c.width * 31 + c.height), 1);
        const std::string board = std::to_string(c.board);
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, std::vector<std::string>{"--dithering"}})
            EXPECT_EQ(rows(picture, with(mode, {"--sharp", "--pegboard", "square", board})),
                      onBoard(rows(picture, mode), c.board, c.x, c.y))
                << c.width << "x" << c.height << " on " << c.board << " " << mode.size();
    }
}

TEST_F(PictureSharpTest, MostlyTransparentCellsStayEmpty)
{
    // Drawn 2x: of each 2 x 2 cell, 0, 1, 2, 3 or 4 pixels are magenta; the
    // one row of cells lands on the board's middle row.
    const std::uint8_t m[3] = {255, 0, 255}, k[3] = {0, 0, 0};
    Rows picture(2);
    for (unsigned transparent = 0; transparent <= 4; ++transparent)
        for (unsigned i = 0; i < 4; ++i)
            picture[i / 2].insert(picture[i / 2].end(), i < transparent ? m : k, (i < transparent ? m : k) + 3);
    EXPECT_EQ(rows(ppm(picture), with(keyOutMagenta, {"--sharp", "--pegboard", "square", "5"})),
              (std::vector<std::string>{".....", ".....", "kkk..", ".....", "....."}));
}

TEST_F(PictureSharpTest, WithoutPegboardSharpChangesNothing)
{
    const std::string picture = draw(makeSprite(9, 6, 3), 2);
    EXPECT_EQ(rows(picture, {"--sharp"}), rows(picture, {}));
    EXPECT_EQ(rows(picture, {"--sharp", "--dithering"}), rows(picture, {"--dithering"}));
}

TEST_F(PictureSharpTest, CropsApplyBeforeTheBoard)
{
    // The crop cuts a 3x drawn 6 x 6 part out of a larger picture at a multiple of 3.
    const Sprite sprite = makeSprite(10, 8, 5);
    Sprite part(6);
    for (unsigned y = 0; y < 6; ++y)
        part[y].assign(sprite[1 + y].begin() + 2, sprite[1 + y].begin() + 8);
    EXPECT_EQ(rows(draw(sprite, 3), {"--crop", "6", "3", "18", "18", "--sharp", "--pegboard", "square", "6"}),
              rows(draw(part, 1), {}));
}

// On hex and circle boards the cells do not line up with pixels; a sprite of
// solid 3 x 3 blocks keeps every pixel's colour on a cell within two pitches
// of where the pixel lies on the board.
TEST_F(PictureSharpTest, HexAndCircleBoardsKeepEveryPixelNearby)
{
    struct Case {
        const char* type;
        unsigned board;
        unsigned blocks;
    };
    // Each board is just large enough for one pixel per pitch.
    const Case cases[] = {{"hex", 19, 5}, {"hex", 16, 4}, {"circle", 9, 5}, {"circle", 8, 4}};
    for (const Case& c : cases) {
        Sprite blocks = makeSprite(c.blocks, c.blocks, c.board * 7 + c.blocks);
        Sprite sprite(3 * c.blocks, std::vector<unsigned>(3 * c.blocks));
        for (unsigned y = 0; y < sprite.size(); ++y)
            for (unsigned x = 0; x < sprite.size(); ++x)
                sprite[y][x] = blocks[y / 3][x / 3];
        writeFile(path("in.ppm"), draw(sprite, 1));
        const RunResult result = runQuilto({"picture", path("in.ppm"), path("palette.txt"), path("out.txt"), "--sharp",
                                            "--pegboard", c.type, std::to_string(c.board)});
        ASSERT_EQ(result.exitCode, 0) << result.err;

        Quilto::BeadPattern board;
        board.setType(Quilto::typeFromName(c.type));
        board.addFilledLayer(ZARV::Tuple<2, unsigned>(c.board, c.board), '.');
        const std::string symbols = readFile(path("out.txt")).substr(std::string(c.type).size() + 2);
        std::string cells;
        for (char s : symbols)
            if (s != '\n')
                cells += s;
        ASSERT_EQ(cells.size(), board.layer(0).symbols.size()) << c.type;
        board.layer(0).symbols = cells;

        // The sprite is centred on the board, its edge moved back to the nearest cell edge.
        const ZARV::Hyperrectangle<2, float> bounds = board.layerBounds(0);
        const float side = float(sprite.size());
        float edge[2];
        for (unsigned d = 0; d < 2; ++d)
            edge[d] = std::floor(bounds.centre()[d] - side / 2.0f + 0.5f) - 0.5f;

        for (unsigned y = 0; y < sprite.size(); ++y)
            for (unsigned x = 0; x < sprite.size(); ++x) {
                const float px = edge[0] + x + 0.5f, py = edge[1] + y + 0.5f;
                // A round board has no cells for the picture's corners.
                if (std::hypot(px - bounds.centre()[0], py - bounds.centre()[1]) > bounds.size[0] / 2.0f + 0.5f &&
                    board.type() == Quilto::Circle)
                    continue;
                float nearest = 1e9f;
                for (Quilto::LayerCursor cell = board.cursor(0); !cell.atEnd(); cell.next())
                    if (cell.symbol() == spriteColours[sprite[y][x]].symbol) {
                        const ZARV::Point<2, float> p = cell.cellPosition();
                        nearest = std::min(nearest, std::hypot(p[0] - px, p[1] - py));
                    }
                EXPECT_LE(nearest, 2.0f) << c.type << " " << c.board << ", pixel " << x << " " << y;
            }
    }
}
