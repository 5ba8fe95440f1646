// The PDF building guide, written by the real binary and read back by
// independent tools: qpdf for the structure, poppler and mupdf for drawing,
// pdftotext for the text layer. The test knows where the guide puts each peg
// from the guide's own layout and samples the rendered pages there.
#include "app/commands/QuiltoSubcommand.h"
#include "app/guide/GuideDocument.h"
#include "app/guide/GuidePage.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "bead/PatternFile.h"
#include "framework/stream/CppInStream.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Quilto;
using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

// The outcome of one shell command: its exit code, or -1 if it did not end normally, and both of
// its output streams in full.
struct ToolRun {
    int exitCode;
    std::string out, err;
};

// Runs a shell command in the test's directory and returns what it printed. The command must be a
// single one: the redirections bind to the last command of the line, so output of earlier ones
// would go to the test's own streams.
ToolRun tool(const std::string& command, const std::string& directory)
{
    // The cd comes first so that the relative file names, tool.out and tool.err included, land in
    // the directory. Each call overwrites both files, which is why they are read back into strings
    // at once.
    const std::string line = "cd " + directory + " && " + command + " >tool.out 2>tool.err";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(directory + "/tool.out"),
            readFile(directory + "/tool.err")};
}

// Asks the shell by "command -v", which exits with 0 if the name resolves to something it can run,
// without starting the program.
bool installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The tools the checks need, or the first one missing.
std::string missingTool()
{
    for (const char* program : {"qpdf", "pdftoppm", "pdfinfo", "mutool", "pdftotext"})
        if (!installed(program))
            return program;
    // An empty name means that all five were found; SetUp relies on this.
    return "";
}

// A byte of the page's Latin-1 text as pdftotext writes it, in UTF-8.
std::string utf8(std::uint8_t byte)
{
    if (byte < 0x80)
        return std::string(1, char(byte));
    // Bytes from 0x80 on take two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. The
    // byte is taken as Latin-1, so 0x95 becomes the control character U+0095 and not a bullet;
    // tests with such symbols spell out the expected text themselves.
    return {char(0xC0 | (byte >> 6)), char(0x80 | (byte & 0x3F))};
}

// One word from pdftotext with its box in points. The y values grow downwards, unlike the
// layout's, so callers subtract a layout y from the page height before comparing.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
    double x() const { return (xMin + xMax) / 2; }
};

// Turns the HTML entities of pdftotext's output back into plain characters, since the symbols
// under test include <, >, & and both quotes.
std::string unescaped(std::string text)
{
    // The ampersand must be last. The text "&amp;lt;" stands for "&lt;" and becomes just that;
    // with the ampersand replaced first, the later pass would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    // The search goes on one past the replaced character, so a fresh "&" is not read again as the
    // start of another entity: "&amp;amp;" ends as "&amp;".
    for (const auto& [entity, plain] : entities)
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    return text;
}

// The words of every page with their boxes (y down from the page's top).
std::vector<std::vector<Word>> pageWords(const std::string& html)
{
    std::vector<std::vector<Word>> pages;
    std::size_t at = 0;
    // Hops from one "<" to the next and acts on two tags: a page opens a new list, a word is added
    // to the last list. A page without words still gets its empty list, so the index in the result
    // stays the page number from 0.
    while ((at = html.find('<', at)) != std::string::npos) {
        if (html.compare(at, 6, "<page ") == 0)
            pages.emplace_back();
        else if (html.compare(at, 6, "<word ") == 0 && !pages.empty()) {
            Word word{};
            const std::size_t close = html.find('>', at);
            const std::string tag = html.substr(at, close - at);
            auto attribute = [&](const char* name) {
                // The value begins after the name, the equals sign and the opening quote, hence
                // the size plus 2. All four attributes must be in the tag, as a missing one is not
                // detected here.
                const std::size_t begin = tag.find(std::string(name) + "=\"") + std::string(name).size() + 2;
                return std::stod(tag.substr(begin, tag.find('"', begin) - begin));
            };
            word.xMin = attribute("xMin");
            word.yMin = attribute("yMin");
            word.xMax = attribute("xMax");
            word.yMax = attribute("yMax");
            const std::size_t end = html.find("</word>", close);
            word.text = unescaped(html.substr(close + 1, end - close - 1));
            pages.back().push_back(word);
            // Moves on to the closing tag, as the word's text has been taken already.
            at = end;
        }
        // Steps past the "<" just handled; without it the next find would return the same place
        // for ever.
        ++at;
    }
    return pages;
}

// The page's words line by line as they are seen: words whose middles lie
// within a few points of each other are one line, read from left to right.
std::string pageText(std::vector<Word> words)
{
    // Words of one line can differ in font size and so in yMin, while their middles stay close;
    // lines are therefore told apart by the middle of the box.
    auto middle = [](const Word& word) { return (word.yMin + word.yMax) / 2; };
    std::stable_sort(words.begin(), words.end(), [&](const Word& a, const Word& b) { return middle(a) < middle(b); });
    std::string text;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t end = i + 1;
        // Each word is compared with the one before it, not with the first of the line. Middles at
        // 100, 102 and 104 make one line, and one at 108 starts the next, being 4 points further
        // down.
        while (end < words.size() && middle(words[end]) - middle(words[end - 1]) < 3)
            ++end;
        std::stable_sort(words.begin() + i, words.begin() + end,
                         [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
        // This inner loop moves i on to the start of the next line. Every word gets a blank after
        // it, the last one too, so callers can end a search with a blank and keep a count of 12
        // from matching 123.
        for (; i < end; ++i)
            text += words[i].text + " ";
        text += "\n";
    }
    return text;
}

// Counts the words that equal the text as a whole; "A1" is not found inside "A10".
std::size_t countWords(const std::vector<Word>& words, const std::string& text)
{
    std::size_t count = 0;
    for (const Word& word : words)
        count += word.text == text;
    return count;
}

// A rendered page, three bytes per pixel, row by row from the top.
struct Picture {
    unsigned width = 0, height = 0;
    std::string pixels;
    // Red, green and blue at a point in points from the page's lower left corner.
    std::array<int, 3> at(double x, double y, double pageHeight, double dpi) const
    {
        // Turns points into pixels and flips y. At 144 dpi a point is two pixels, so (100, 700) on
        // a page 792 points high is column 200, row 184. The point must lie on the page, since the
        // offset is used without a range check.
        const auto column = unsigned(x * dpi / 72), row = unsigned((pageHeight - y) * dpi / 72);
        const std::size_t offset = (std::size_t(row) * width + column) * 3;
        return {std::uint8_t(pixels[offset]), std::uint8_t(pixels[offset + 1]), std::uint8_t(pixels[offset + 2])};
    }
};

// Splits a binary PPM into its header and its pixels. The checks are EXPECT and not ASSERT because
// an ASSERT can only stand in a function that returns void.
Picture readPpm(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string magic;
    unsigned maximum = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
    // pixels whose values happen to be whitespace codes and shift all the colours after them.
    in.get();
    picture.pixels = bytes.substr(std::size_t(in.tellg()));
    EXPECT_EQ(magic, "P6");
    // Picture::at relies on this size when it computes its offsets.
    EXPECT_EQ(picture.pixels.size(), std::size_t(picture.width) * picture.height * 3);
    return picture;
}

// The contents of the two input files, palette and pattern, that a guide is made from.
struct Design {
    std::string palette, pattern;
};

// Symbols in bytes: the defined ones in the palette with their colours, cell
// by cell from a hash, with "." for empty pegs.
std::string paletteOf(const std::string& symbols)
{
    std::string palette;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // The detour over uint8_t keeps bytes above 0x7F positive where char is signed. The
        // factors below are odd, so different symbols get different values modulo 256. For "a",
        // 97, they give 5, 123 and 21, each then divided by 255.
        const auto s = static_cast<unsigned>(std::uint8_t(symbols[i]));
        // The name is the symbol's place in the string from 1. The tests find the expected name
        // again by searching the string, so no symbol may occur twice in it.
        palette += std::string(1, symbols[i]) + " " + std::to_string((s * 37 % 256) / 255.0) + " " +
                   std::to_string((s * 91 % 256) / 255.0) + " " + std::to_string((s * 53 % 256) / 255.0) + " Colour " +
                   std::to_string(i + 1) + "\n";
    }
    return palette;
}

// Picks the symbol of cell i, the same one in every run, with about one cell in seven empty. Cell
// 0 hashes to 0 and is therefore always empty.
char cellSymbol(const std::string& symbols, unsigned i)
{
    // The product wraps at 32 bits, which is defined for unsigned values. For i = 1 it is
    // 2654435761, shifted 20737779; that leaves 6 modulo 7, so the cell is a bead, and 9 modulo
    // 10, so ten symbols give the last one, "j".
    const unsigned hash = (i * 2654435761u) >> 7;
    return hash % 7 == 0 ? '.' : symbols[hash % symbols.size()];
}

// Writes a kind line, a blank line, the rows and a closing blank line. The closing line lets a
// further layer's rows be appended directly, as the test of layers does.
std::string squarePattern(unsigned width, unsigned height, const std::string& symbols)
{
    std::string text = "square\n\n";
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            text += cellSymbol(symbols, y * width + x);
        text += "\n";
    }
    return text + "\n";
}

// Each row is 2 × width characters, a symbol and a gap per column, with odd rows starting on the
// gap. Cell x of row y thus stands at 2x + y % 2, the index checkBoard computes.
std::string hexPattern(unsigned width, unsigned height, const std::string& symbols)
{
    std::string text = "hex\n\n";
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            text += y % 2 == 0 ? std::string(1, cellSymbol(symbols, y * width + x)) + " "
                               : " " + std::string(1, cellSymbol(symbols, y * width + x));
        text += "\n";
    }
    return text + "\n";
}

// One bead in the middle, then 6q beads in ring q. Twelve rings make 1 + 6 × 66 = 397 cells,
// numbered through from the middle outwards.
std::string circlePattern(unsigned rings, const std::string& symbols)
{
    std::string text = "circle\n\n";
    unsigned i = 0;
    text += std::string(1, cellSymbol(symbols, i++)) + "\n";
    for (unsigned q = 1; q < rings; ++q) {
        for (unsigned j = 0; j < 6 * q; ++j)
            text += cellSymbol(symbols, i++);
        text += "\n";
    }
    return text + "\n";
}

// Every printable byte but the blank, Latin-1's included; the soft hyphen
// is left out, as text extraction drops it by design.
std::string printableSymbols()
{
    std::string symbols;
    // The full stop marks an empty cell and is no palette symbol.
    for (int c = 33; c < 127; ++c)
        if (c != '.')
            symbols += char(c);
    for (int c = 0xA1; c <= 0xFF; ++c)
        if (c != 0xAD)
            symbols += char(c);
    return symbols;
}

class Guide : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = QuiltoTest::makeTempDirectory();
        const std::string missing = missingTool();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed; the guide cannot be checked";
    }

    // The guide as the binary writes it and as the test lays it out.
    struct Written {
        // These inputs are declared before the layout made from them and so are destroyed after
        // it. The struct is kept on the heap, so their addresses stay the same when write returns
        // it.
        std::vector<NamedPattern> patterns;
        Palette palette;
        GuideSettings settings;
        std::unique_ptr<GuideDocument> layout;
        std::vector<std::vector<Word>> words;
    };

    // A symbol as the guide prints it, in the UTF-8 of the text layer.
    static std::string shown(const Written& guide, std::uint8_t symbol)
    {
        const std::string& label = guide.layout->printedSymbol(symbol);
        return label.size() == 1 ? utf8(std::uint8_t(label[0])) : label;
    }

    std::unique_ptr<Written> write(const Design& design, const std::vector<std::string>& options,
                                   const std::string& warning = "")
    {
        writeFile(directory + "/palette.txt", design.palette);
        writeFile(directory + "/design.txt", design.pattern);
        std::vector<std::string> arguments{"instruction", "palette.txt", "design.txt", "-o", "guide.pdf"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto result = runQuilto(arguments, directory);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, warning);
        EXPECT_EQ(result.out, "");

        auto written = std::make_unique<Written>();
        std::ifstream paletteFile(directory + "/palette.txt", std::ios::binary);
        ZARV::CppInStream paletteStream(paletteFile);
        EXPECT_TRUE(readPalette(paletteStream, written->palette));
        written->patterns.push_back({"design.txt", {}});
        std::ifstream patternFile(directory + "/design.txt", std::ios::binary);
        ZARV::CppInStream patternStream(patternFile);
        EXPECT_TRUE(readPattern(patternStream, written->patterns.back().pattern));
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i] == "--mirror")
                written->settings.mirror = true;
            if (options[i] == "--paper")
                written->settings.paper = *paperNamed(options[i + 1]);
            if (options[i] == "--board")
                written->settings.board = unsigned(std::stoul(options[i + 1]));
            if (options[i] == "--pitch")
                written->settings.pitch = *pitchPoints(options[i + 1]);
            if (options[i] == "--background")
                written->settings.background = *baseColour(options[i + 1]);
            if (options[i] == "--symbols")
                written->settings.paletteSymbols = options[i + 1] == "palette";
            if (options[i] == "--fit")
                written->settings.fit = true;
        }
        written->layout = std::make_unique<GuideDocument>(written->palette, written->patterns, written->settings);
        written->layout->pdf();

        const ToolRun check = tool("qpdf --check guide.pdf", directory);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
        const ToolRun text = tool("pdftotext -bbox guide.pdf words.html", directory);
        EXPECT_EQ(text.exitCode, 0);
        EXPECT_EQ(text.err, "");
        written->words = pageWords(readFile(directory + "/words.html"));
        return written;
    }

    // Draws pages [first, last] (from 1) with both renderers, which must not warn.
    void renderQuietly(std::size_t first, std::size_t last)
    {
        // Both tools take the same page range, counted from 1, whereas the layout's page numbers
        // count from 0.
        const std::string pages = " -f " + std::to_string(first) + " -l " + std::to_string(last);
        // The pictures themselves are not looked at, so a coarse 20 dpi is enough to make the
        // renderer go through the whole page.
        const ToolRun poppler = tool("pdftoppm -r 20 -png" + pages + " guide.pdf poppler", directory);
        EXPECT_EQ(poppler.exitCode, 0);
        EXPECT_EQ(poppler.err, "");
        const ToolRun mupdf =
            tool("mutool draw -q -r 20 -o mupdf%d.png guide.pdf " + std::to_string(first) + "-" + std::to_string(last),
                 directory);
        EXPECT_EQ(mupdf.exitCode, 0);
        // This build of mupdf says so for every file, whatever it holds.
        std::string warnings = mupdf.err;
        const std::string build = "warning: ICC support is not available\n";
        // Removes the message once and from the very start only. Anything else, even the same line
        // later on, stays and fails the test.
        if (warnings.rfind(build, 0) == 0)
            warnings.erase(0, build.size());
        EXPECT_EQ(warnings, "");
    }

    // Renders the board's page and finds at every peg its bead's colour beside
    // the symbol (or the background at an empty peg), and the symbol's word
    // on the peg's centre.
    void checkBoard(const Written& guide, std::size_t board)
    {
        const GuideBoard* found = nullptr;
        std::size_t index = 0;
        for (const GuideSection& section : guide.layout->sections())
            for (const GuideBoard& each : section.boards)
                if (index++ == board)
                    found = &each;
        ASSERT_NE(found, nullptr);
        const GuideDocument::Placement& place = guide.layout->placements()[board];
        const double dpi = 144, pageHeight = guide.settings.paper.height;
        const std::string page = std::to_string(place.page + 1);
        const ToolRun render =
            tool("pdftoppm -r 144 -singlefile -f " + page + " -l " + page + " guide.pdf board", directory);
        ASSERT_EQ(render.exitCode, 0) << render.err;
        const Picture picture = readPpm(readFile(directory + "/board.ppm"));
        const std::vector<Word>& words = guide.words[place.page];
        const BeadPattern& pattern = guide.patterns[0].pattern;
        const PatternLayer& layer = pattern.layer(0);
        for (const GuidePeg& peg : found->pegs) {
            // The design's row 1 is the file's first; a hex row holds a cell and a gap per column.
            if (pattern.type() != Circle) {
                const unsigned fileRow = peg.row - 1;
                const std::size_t index =
                    pattern.type() == Square
                        ? std::size_t(fileRow) * layer.size[0] + peg.column - 1
                        : std::size_t(fileRow) * 2 * layer.size[0] + 2 * (peg.column - 1) + fileRow % 2;
                ASSERT_EQ(std::uint8_t(layer.symbols[index]), peg.symbol);
            }
            const double x = place.x + peg.x * place.scale, y = place.y + peg.y * place.scale;
            const auto sample = picture.at(x + 0.3 * place.scale, y, pageHeight, dpi);
            const bool bead = !guide.palette.isFree(peg.symbol);
            const ZARV::Pdf::Rgb board = guide.settings.background;
            const ZARV::Color colour = bead ? guide.palette.colorOf(peg.symbol)
                                            : ZARV::Color(float(board.red), float(board.green), float(board.blue));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sample[c], colour.rgb[c] * 255, 6) << "column " << peg.column << " row " << peg.row;
            if (!bead)
                continue;
            // Neighbours in a row are a pitch apart.
            const auto next = std::find_if(found->pegs.begin(), found->pegs.end(), [&](const GuidePeg& other) {
                return other.row == peg.row && other.column == peg.column + 1;
            });
            if (next != found->pegs.end() && place.scale == guide.settings.pitch) {
                EXPECT_NEAR(std::fabs(next->x - peg.x) * place.scale, 5 * 72 / 25.4, 1e-9);
            }
            const double top = pageHeight - y;
            const bool labelled = std::any_of(words.begin(), words.end(), [&](const Word& word) {
                return word.text == shown(guide, peg.symbol) && std::fabs(word.x() - x) < 0.2 * place.scale &&
                       word.yMin < top && word.yMax > top;
            });
            EXPECT_TRUE(labelled) << "symbol " << shown(guide, peg.symbol) << " at column " << peg.column << " row "
                                  << peg.row;
        }
    }

    std::string directory;
};

// The counts of the pattern's beads by symbol.
std::map<std::uint8_t, std::uint64_t> countCells(BeadPattern& pattern, const Palette& palette)
{
    std::map<std::uint8_t, std::uint64_t> counts;
    for (std::uint32_t k = 0; k < pattern.layerCount(); ++k)
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next())
            if (!palette.isFree(std::uint8_t(cell.symbol())))
                ++counts[std::uint8_t(cell.symbol())];
    return counts;
}

// Every page's words lie on the paper, at least 10 mm from its edges.
void expectInsideMargins(const std::vector<std::vector<Word>>& pages, const Paper& paper)
{
    // 10 mm in points, about 28.35.
    const double margin = 10 * 72 / 25.4;
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (const Word& word : pages[p]) {
            EXPECT_GE(word.xMin, margin) << "page " << p + 1 << ": " << word.text;
            EXPECT_LE(word.xMax, paper.width - margin) << "page " << p + 1 << ": " << word.text;
            EXPECT_GE(word.yMin, margin) << "page " << p + 1 << ": " << word.text;
            EXPECT_LE(word.yMax, paper.height - margin) << "page " << p + 1 << ": " << word.text;
        }
}

} // namespace

TEST_F(Guide, EveryKindOfDesignIsDrawnBeadForBead)
{
    const std::string few = "abcdefghij";
    struct Case {
        const char* name;
        Design design;
        std::vector<std::string> options;
        std::size_t boards;
        std::string firstTitle;
        std::string symbols;
        std::string scale = "true size, 5 mm from peg to peg";
    };
    const Case cases[] = {
        {"one 29 board",
         {paletteOf(few), squarePattern(29, 29, few)},
         {},
         1,
         "Board A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
         "29, columns 1\xE2\x80\x93"
         "29 of 29 \xC3\x97 29",
         few},
        {"four boards, mirrored, letter",
         {paletteOf(few), squarePattern(58, 58, few)},
         {"--mirror", "--paper", "letter"},
         4,
         "Board A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
         "29, columns 1\xE2\x80\x93"
         "29 of 58 \xC3\x97 58",
         few},
        {"hex",
         {paletteOf(few), hexPattern(20, 16, few)},
         {},
         1,
         "Board A1 \xE2\x80\x94 the whole hex layer of 20 \xC3\x97 16",
         few},
        {"circle, mirrored",
         {paletteOf(few), circlePattern(12, few)},
         {"--mirror"},
         1,
         "Board A1 \xE2\x80\x94 the whole circle of 12 rings",
         few},
        {"every printable symbol, letter",
         {paletteOf(printableSymbols()), squarePattern(24, 24, printableSymbols())},
         {"--paper", "letter"},
         1,
         "Board A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
         "24",
         printableSymbols()},
        {"smaller boards on yellow",
         {paletteOf(few), squarePattern(29, 29, few)},
         {"--board", "10", "--background", "yellow"},
         9,
         "Board A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
         "10, columns 1\xE2\x80\x93"
         "10 of 29 \xC3\x97 29",
         few},
        // 29 pegs of 1 cm do not fit on A4: 180 mm within the margins, less 2 × 16 pt for the numbers,
        // leave 168.7 mm for 29 pegs.
        {"scaled to fit",
         {paletteOf(few), squarePattern(29, 29, few)},
         {"--pitch", "1cm", "--fit"},
         1,
         "Board A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
         "29",
         few,
         "scaled to 58 % to fit the page, 5.82 mm from peg to peg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto guide = write(c.design, c.options);
        const auto& placements = guide->layout->placements();
        ASSERT_EQ(placements.size(), c.boards);
        // The guide's pages are the ones the layout counted.
        const std::size_t pages = guide->words.size();
        EXPECT_GE(pages, placements.back().page + 1);
        renderQuietly(1, pages);
        expectInsideMargins(guide->words, guide->settings.paper);

        const ToolRun info = tool("pdfinfo guide.pdf", directory);
        const bool letter = guide->settings.paper.width == 612;
        EXPECT_NE(info.out.find(letter ? "612 x 792 pts" : "595.28 x 841.89 pts"), std::string::npos) << info.out;

        // The overview: the name, the size, every label and the shopping list.
        const std::string overview = pageText(guide->words[0]);
        EXPECT_NE(overview.find("Building guide: design.txt"), std::string::npos) << overview;
        for (const GuideBoard& board : guide->layout->sections()[0].boards)
            EXPECT_GE(countWords(guide->words[0], board.label), 1u) << board.label;
        std::string shopping;
        for (std::size_t p = 0; p < placements[0].page; ++p)
            shopping += pageText(guide->words[p]);
        auto counts = countCells(guide->patterns[0].pattern, guide->palette);
        std::uint64_t beads = 0;
        for (const auto& [symbol, count] : counts) {
            beads += count;
            // The swatch's symbol, the symbol, the name and the count, as the page shows them.
            const std::size_t number = c.symbols.find(char(symbol)) + 1;
            const std::string line = shown(*guide, symbol) + " " + shown(*guide, symbol) + " Colour " +
                                     std::to_string(number) + " " + std::to_string(count) + " ";
            EXPECT_NE(shopping.find(line), std::string::npos) << line << "\n" << shopping;
        }
        EXPECT_NE(shopping.find("Shopping list: " + std::to_string(beads) + " beads in " +
                                std::to_string(counts.size()) + " colours"),
                  std::string::npos);

        // Each board page: its title, the mirror note, every bead and the legend of its colours, which
        // may go on over the pages before the next board.
        std::size_t board = 0;
        for (const GuideSection& section : guide->layout->sections())
            for (const GuideBoard& pegs : section.boards) {
                const std::string text = pageText(guide->words[placements[board].page]);
                if (board == 0) {
                    EXPECT_EQ(text.find(c.firstTitle), 0u) << text;
                }
                EXPECT_EQ(text.find("Mirrored for ironing from the back") != std::string::npos, guide->settings.mirror);
                EXPECT_NE(text.find(c.scale), std::string::npos) << text;
                checkBoard(*guide, board);
                std::string legend;
                const std::size_t end = board + 1 < placements.size() ? placements[board + 1].page : pages;
                for (std::size_t p = placements[board].page; p < end; ++p)
                    legend += pageText(guide->words[p]);
                std::map<std::uint8_t, std::uint64_t> onBoard;
                for (const GuidePeg& peg : pegs.pegs)
                    if (!guide->palette.isFree(peg.symbol))
                        ++onBoard[peg.symbol];
                for (const auto& [symbol, count] : onBoard) {
                    const std::string line = shown(*guide, symbol) + " " + shown(*guide, symbol) + " Colour " +
                                             std::to_string(c.symbols.find(char(symbol)) + 1) + " " +
                                             std::to_string(count) + " ";
                    EXPECT_NE(legend.find(line), std::string::npos) << pegs.label << ": " << line;
                }
                ++board;
            }
    }
}

TEST_F(Guide, NumbersFollowTheMirroredPegs)
{
    const std::string few = "ab";
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as seen");
        const auto guide = write({paletteOf(few), squarePattern(12, 7, few)},
                                 mirrored ? std::vector<std::string>{"--mirror"} : std::vector<std::string>{});
        const auto& place = guide->layout->placements()[0];
        const GuideBoard& board = guide->layout->sections()[0].boards[0];
        // The edges of the field of pegs, turned into the words' coordinates. The placement is
        // measured from the bottom of the page, so the upper edge is the paper's height less the
        // field's origin and height.
        const double left = place.x, right = place.x + board.width * place.scale;
        const double top = guide->settings.paper.height - (place.y + board.height * place.scale);
        const double bottom = guide->settings.paper.height - place.y;
        // The numbers in the margins around the pegs, by edge.
        std::map<std::string, std::vector<Word>> above, below, before, after;
        for (const Word& word : guide->words[place.page]) {
            // Numbers are looked for in strips 16 points high above and below the field, and at
            // its left and right between its upper and lower edge. Symbols on the pegs fall in
            // none of the four.
            if (word.yMax <= top && word.yMin > top - 16)
                above[word.text].push_back(word);
            else if (word.yMin >= bottom && word.yMax < bottom + 16)
                below[word.text].push_back(word);
            else if (word.yMin > top && word.yMax < bottom && word.xMax <= left)
                before[word.text].push_back(word);
            else if (word.yMin > top && word.yMax < bottom && word.xMin >= right)
                after[word.text].push_back(word);
        }
        // The first and last column and row, and every fifth.
        for (const auto* edge : {&above, &below}) {
            // The size is the number of different words in the strip. Twelve columns give 1, 5, 10
            // and 12, so a stray word or a number too many fails here as well.
            EXPECT_EQ(edge->size(), 4u);
            for (const char* number : {"1", "5", "10", "12"})
                ASSERT_EQ(edge->count(number), 1u) << number;
        }
        for (const auto* edge : {&before, &after}) {
            EXPECT_EQ(edge->size(), 3u);
            for (const char* number : {"1", "5", "7"})
                ASSERT_EQ(edge->count(number), 1u) << number;
        }
        // Row 1 is the design's top row; column 1 is on the left unless mirrored.
        EXPECT_LT(before["1"][0].yMin, before["7"][0].yMin);
        // An equality with the flag checks both runs in one line: column 1 is right of column 12
        // exactly when the board is mirrored.
        EXPECT_EQ(above["1"][0].x() > above["12"][0].x(), mirrored);
        for (const GuidePeg& peg : board.pegs)
            if (peg.column == 1) {
                // Ties the number to the pegs it names: its middle lies within a point of the
                // centre of every peg in column 1.
                EXPECT_NEAR(place.x + peg.x * place.scale, above["1"][0].x(), 1);
            }
        checkBoard(*guide, 0);
    }
}

TEST_F(Guide, LargeDesignTakesFortyNineBoardsInAFewMegabytes)
{
    const std::string symbols = "abcdefghijklmnopqrstuvwxyz";
    const auto guide = write({paletteOf(symbols), squarePattern(200, 200, symbols)}, {});
    const auto& sections = guide->layout->sections();
    // 200 pegs on boards of at most 29 need 7 boards a side, 49 in all. Six boards of 29 cover 174
    // pegs, so the last begins at 175 and holds 26.
    ASSERT_EQ(sections[0].boards.size(), 49u);
    // The layout keeps its titles one byte to a character, with 0x97 and 0x96 for the dashes and
    // 0xD7 for the cross. Titles read back from the PDF are in UTF-8 and have to be compared in
    // that form.
    EXPECT_EQ(sections[0].boards.back().title,
              "Board G7 \x97 rows 175\x96"
              "200, columns 175\x96"
              "200 of 200 \xD7 200");
    EXPECT_EQ(guide->words.size(), guide->layout->placements().back().page + 1);
    // The limit is 6 × 2^20 = 6291456 bytes.
    EXPECT_LT(readFile(directory + "/guide.pdf").size(), 6u << 20);
    for (const GuideBoard& board : sections[0].boards)
        EXPECT_GE(countWords(guide->words[0], board.label), 1u) << board.label;
    // Drawing a few pages is enough here; the smaller designs have all of their pages drawn.
    renderQuietly(1, 3);
    // Boards count from 0, so this is the last one, G7, where errors in adding up offsets would be
    // largest.
    checkBoard(*guide, 48);
}

TEST_F(Guide, LongColourListsFlowOntoFurtherPages)
{
    // 187 colours on one board: the shopping list and the legend each need more than a page.
    const std::string symbols = printableSymbols();
    std::string pattern = "square\n\n";
    for (std::size_t row = 0; row < 11; ++row)
        pattern += symbols.substr(row * 17, 17) + "\n";
    const auto guide = write({paletteOf(symbols), pattern + "\n"}, {});
    const auto& place = guide->layout->placements()[0];
    EXPECT_GT(place.page, 1u);
    EXPECT_GT(guide->words.size(), place.page + 1);
    std::string legend;
    for (std::size_t p = place.page; p < guide->words.size(); ++p)
        legend += pageText(guide->words[p]);
    EXPECT_NE(pageText(guide->words[place.page + 1]).find("(continued)"), std::string::npos);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        EXPECT_NE(legend.find(shown(*guide, std::uint8_t(symbols[i])) + " Colour " + std::to_string(i + 1) + " 1 "),
                  std::string::npos)
            << i;
    expectInsideMargins(guide->words, guide->settings.paper);
    renderQuietly(1, guide->words.size());
}

TEST_F(Guide, EveryLayerOfEveryPatternIsASectionOfItsOwn)
{
    const std::string few = "abc";
    writeFile(directory + "/palette.txt", paletteOf(few));
    // Two layers of 30 × 2 (two boards each), then a 3 × 3 pattern.
    std::string layers = squarePattern(30, 2, few);
    layers += layers.substr(std::string("square\n\n").size());
    writeFile(directory + "/first.txt", layers);
    writeFile(directory + "/second.txt", squarePattern(3, 3, few));
    const auto result =
        runQuilto({"instruction", "palette.txt", "first.txt", "second.txt", "-o", "guide.pdf"}, directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(tool("pdftotext -bbox guide.pdf words.html", directory).exitCode, 0);
    const auto pages = pageWords(readFile(directory + "/words.html"));
    ASSERT_EQ(pages.size(), 1u + 5u);
    const std::string overview = pageText(pages[0]);
    // The palette's name closes the heading's line.
    EXPECT_EQ(overview.find("Building guide: first.txt, second.txt palette.txt \n"), 0u) << overview;
    for (const char* heading : {"first.txt, layer 1 \n30 \xC3\x97 2 pegs", "first.txt, layer 2 \n30 \xC3\x97 2 pegs",
                                "second.txt \n3 \xC3\x97 3 pegs"})
        EXPECT_NE(overview.find(heading), std::string::npos) << heading;
    const char* titles[] = {
        "Board 1.A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
        "2, columns 1\xE2\x80\x93"
        "15 of 30 \xC3\x97 2",
        "Board 1.A2 \xE2\x80\x94 rows 1\xE2\x80\x93"
        "2, columns 16\xE2\x80\x93"
        "30 of 30 \xC3\x97 2",
        "Board 2.A1", "Board 2.A2",
        "Board 3.A1 \xE2\x80\x94 rows 1\xE2\x80\x93"
        "3, columns 1\xE2\x80\x93"
        "3 of 3 \xC3\x97 3"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pageText(pages[i + 1]).find(titles[i]), 0u) << pageText(pages[i + 1]);

    // The shopping list counts all three sections.
    BeadPattern first, second;
    std::uint64_t beads = 0;
    for (const auto& [name, pattern] : {std::pair{"first.txt", &first}, std::pair{"second.txt", &second}}) {
        std::ifstream file(directory + "/" + name, std::ios::binary);
        ZARV::CppInStream stream(file);
        ASSERT_TRUE(readPattern(stream, *pattern));
        for (std::uint32_t k = 0; k < pattern->layerCount(); ++k)
            for (const char symbol : pattern->layer(k).symbols)
                beads += symbol != '.';
    }
    EXPECT_NE(overview.find("Shopping list: " + std::to_string(beads) + " beads in 3 colours"), std::string::npos);
    const auto csv = runQuilto({"instruction", "palette.txt", "first.txt", "second.txt", "-o", "list.csv"}, directory);
    const std::string header =
        "palette.txt,,,,,,,,,,,,\r\n"
        "symbol,code,name,finish,red,green,blue,total,1.A1,1.A2,2.A1,2.A2,3.A1\r\n";
    EXPECT_EQ(readFile(directory + "/list.csv").substr(0, header.size()), header);
}

TEST_F(Guide, SymbolsThePaletteLacksAreListedAndLeftEmpty)
{
    // "Z" and "Y" are no palette colours; "." is an empty peg and no colour to buy.
    const auto guide = write({paletteOf("ab"), "square\n\nabZZ\nZY..\nbbaa\n\n"}, {"--symbols", "palette"},
                             "Warning: the palette palette.txt has no colour for \"Z\" (3 cells), \"Y\" (1 cell); "
                             "those cells are left empty.\n");
    const std::string overview = pageText(guide->words[0]);
    EXPECT_NE(overview.find("Shopping list: 6 beads in 2 colours"), std::string::npos) << overview;
    EXPECT_NE(overview.find("Z not in the palette 3"), std::string::npos) << overview;
    EXPECT_NE(overview.find("Y not in the palette 1"), std::string::npos) << overview;
    EXPECT_EQ(overview.find(". not in the palette"), std::string::npos) << overview;
    const std::string board = pageText(guide->words[1]);
    EXPECT_NE(board.find("Colours on this board: 6 beads"), std::string::npos) << board;
    EXPECT_NE(board.find("Z not in the palette 3"), std::string::npos) << board;
    checkBoard(*guide, 0);
}

// Bytes without a glyph of their own would all show the bullet of 0x95, a
// blank or the hyphen; they are spelt out, on the board and in the lists.
TEST_F(Guide, SymbolsWithoutAGlyphOfTheirOwnAreSpeltOut)
{
    const std::string symbols = "\x01\x7F\x81\x8D\x95\xA0\xAD-";
    const auto guide = write({paletteOf(symbols), "square\n\n" + symbols + "\n\n"}, {"--symbols", "palette"});
    const std::string shown[] = {"0x01", "0x7F", "0x81", "0x8D", "\xE2\x80\xA2", "0xA0", "0xAD", "-"};
    const std::string overview = pageText(guide->words[0]), board = pageText(guide->words[1]);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::string entry = shown[i] + " " + shown[i] + " Colour " + std::to_string(i + 1) + " 1";
        EXPECT_NE(overview.find(entry), std::string::npos) << entry << "\n" << overview;
        EXPECT_NE(board.find(entry), std::string::npos) << entry << "\n" << board;
    }
    std::size_t cells = 0;
    for (const Word& word : guide->words[1])
        cells += std::count(std::begin(shown), std::end(shown), word.text);
    // Each symbol on its peg, in the legend's swatch and beside it.
    EXPECT_EQ(cells, 3 * symbols.size()) << board;
}

// A brand range's guide says on every page which range it is for, and lists
// each bead by its whole name and its finish.
TEST_F(Guide, BrandRangeOnEveryPageAndWholeNamesWithFinishes)
{
    Palette hama;
    ASSERT_TRUE(QuiltoSubcommand::loadPalette("brands/hama-midi.txt", hama));
    const char glow = char(hama.symbolsOfCode("H55")[0]), white = char(hama.symbolsOfCode("H01")[0]);
    writeFile(directory + "/design.txt", squarePattern(6, 6, std::string(1, glow) + white));
    const auto result =
        runQuilto({"instruction", "brands/hama-midi.txt", "design.txt", "--board", "3", "-o", "guide.pdf"}, directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(tool("pdftotext -bbox guide.pdf words.html", directory).exitCode, 0);
    const auto pages = pageWords(readFile(directory + "/words.html"));
    ASSERT_EQ(pages.size(), 1u + 4u);
    for (const auto& page : pages) {
        const std::string text = pageText(page);
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_NE(first.find("Hama midi (5 mm)"), std::string::npos) << text;
        // The long name wraps onto a second line of its column.
        const std::size_t name = text.find("H55 Green (Glow in the ");
        EXPECT_NE(name, std::string::npos) << text;
        EXPECT_NE(text.find("\nDark) \xC2\xB7 glow", name), std::string::npos) << text;
        EXPECT_NE(text.find("H01 White \xC2\xB7 solid"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << text;
    }
}

// A brand range's guide takes its beads' pitch and board unless told otherwise.
TEST_F(Guide, RangeGivesItsOwnPitchAndBoard)
{
    writeFile(directory + "/design.txt", squarePattern(48, 48, "0h8"));
    const struct {
        std::vector<std::string> options;
        std::size_t boards;
        // The first board's last column.
        unsigned last;
        double pitchMillimetres;
        std::string err;
    } cases[] = {
        {{},
         1,
         48,
         2.5,
         "Hama mini (2.5 mm): 2.5 mm from peg to peg on boards of 48 x 48 pegs, the range's own; --pitch and "
         "--board choose others.\n"},
        {{"--board", "24"}, 4, 24, 5, ""},
        {{"--pitch", "2.6mm"}, 4, 29, 2.6, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"instruction", "brands/hama-mini.txt", "design.txt", "-o", "guide.pdf"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = runQuilto(arguments, directory);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, c.err);
        ASSERT_EQ(tool("pdftotext -bbox guide.pdf words.html", directory).exitCode, 0);
        const auto pages = pageWords(readFile(directory + "/words.html"));
        ASSERT_EQ(pages.size(), 1 + c.boards);
        // The column numbers above the first board: its first and last peg.
        const std::string first = "1", last = std::to_string(c.last);
        const Word *left = nullptr, *right = nullptr;
        for (const Word& word : pages[1]) {
            // Edge numbers are small print; the heading's are not.
            if (word.yMax - word.yMin > 8)
                continue;
            if (word.text == first && (!left || word.yMin < left->yMin - 1))
                left = &word;
            if (word.text == last && (!right || word.yMin < right->yMin - 1))
                right = &word;
        }
        ASSERT_TRUE(left && right);
        EXPECT_NEAR((right->x() - left->x()) / (c.last - 1), c.pitchMillimetres * 72 / 25.4, 0.05) << c.err;
    }
}

// Boards are cut where the beads are, none without a bead, and pack cuts the
// same design at the same seams.
TEST_F(Guide, BoardsWhereTheBeadsAreAtPacksSeams)
{
    // 200 × 200 pegs with beads in rows 31 to 170 only.
    const std::string symbols = "abcdefghij";
    std::string pattern = "square\n\n";
    std::vector<std::string> rows;
    for (unsigned y = 0; y < 200; ++y) {
        std::string row;
        for (unsigned x = 0; x < 200; ++x)
            row += y >= 30 && y < 170 ? cellSymbol(symbols, y * 200 + x) : '.';
        rows.push_back(row);
        pattern += row + "\n";
    }
    const auto guide = write({paletteOf(symbols), pattern + "\n"}, {});
    const std::vector<GuideBoard>& boards = guide->layout->sections()[0].boards;
    // 7 bands across, 5 down (140 = 4 × 29 + 24): 35 boards, not 49.
    ASSERT_EQ(boards.size(), 35u);
    for (std::size_t p = 1; p < guide->words.size(); ++p)
        EXPECT_EQ(pageText(guide->words[p]).find("Colours on this board: 0 beads"), std::string::npos) << p;
    EXPECT_NE(pageText(guide->words[0]).find("35 boards"), std::string::npos);

    const auto packed = runQuilto({"pack", "square", "29", "palette.txt", "design.txt", "-o", "packed.txt"}, directory);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    BeadPattern panels;
    std::ifstream file(directory + "/packed.txt", std::ios::binary);
    ZARV::CppInStream stream(file);
    ASSERT_TRUE(readPattern(stream, panels));
    ASSERT_EQ(panels.layerCount(), boards.size());
    for (std::size_t b = 0; b < boards.size(); ++b) {
        // The board's part of the design, row by row from its first peg.
        unsigned left = 200, top = 200;
        for (const GuidePeg& peg : boards[b].pegs) {
            left = std::min(left, peg.column - 1);
            top = std::min(top, peg.row - 1);
        }
        std::string cells;
        for (unsigned d = 0; d < unsigned(boards[b].height); ++d)
            cells += rows[top + d].substr(left, unsigned(boards[b].width));
        EXPECT_EQ(panels.layer(std::uint32_t(b)).symbols, cells) << boards[b].label;
    }
}

// With --fused the overview shows the piece ironed: beads touching, the
// background only where four round corners meet, a dimple at each centre.
TEST_F(Guide, FusedOverviewBeadsTouchWithDimples)
{
    writeFile(directory + "/blue.txt", "a 0 0.4 0.8\n");
    writeFile(directory + "/design.txt", squarePattern(8, 8, "a"));
    const auto pixelsOf = [&](const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"instruction", "blue.txt", "design.txt", "-o", "guide.pdf"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        EXPECT_EQ(runQuilto(arguments, directory).exitCode, 0);
        EXPECT_EQ(tool("pdftoppm -r 144 -singlefile -f 1 -l 1 guide.pdf over", directory).exitCode, 0);
        return readPpm(readFile(directory + "/over.ppm"));
    };
    const auto pixel = [](const Picture& p, unsigned x, unsigned y) {
        const std::size_t at = (std::size_t(y) * p.width + x) * 3;
        return std::array<int, 3>{std::uint8_t(p.pixels[at]), std::uint8_t(p.pixels[at + 1]),
                                  std::uint8_t(p.pixels[at + 2])};
    };
    const auto isBlue = [](const std::array<int, 3>& c) { return c[2] > 120 && c[0] < 60 && c[2] > c[1]; };
    for (const bool fused : {false, true}) {
        const Picture page = pixelsOf(fused ? std::vector<std::string>{"--fused"} : std::vector<std::string>{});
        // The drawing: the first run of rows with blue from the top, 8 pegs a
        // side; the shopping list's swatch comes below it.
        unsigned left = page.width, top = page.height, right = 0;
        for (unsigned y = 0; y < page.height; ++y) {
            bool blue = false;
            for (unsigned x = 0; x < page.width; ++x)
                if (isBlue(pixel(page, x, y))) {
                    blue = true;
                    left = std::min(left, x), right = std::max(right, x);
                }
            if (blue)
                top = std::min(top, y);
            else if (top < y)
                break;
        }
        ASSERT_LT(left, right);
        const double pitch = double(right - left + 1) / 8;
        const auto at = [&](double pegX, double pegY) {
            return pixel(page, unsigned(left + pegX * pitch), unsigned(top + pegY * pitch));
        };
        // Where four beads meet, two pegs in from the corner, and between two beads.
        EXPECT_EQ(isBlue(at(2, 2)), !fused) << fused;
        EXPECT_TRUE(isBlue(at(2, 2.5))) << fused;
        const std::array<int, 3> centre = at(2.5, 2.5), beside = at(2.5 + 0.3, 2.5);
        EXPECT_TRUE(isBlue(centre) && isBlue(beside)) << fused;
        if (fused) {
            EXPECT_LT(centre[2], beside[2] - 20);
        } else {
            EXPECT_EQ(centre, beside);
        }
    }
}

// A board larger than the paper is printed at true size over several sheets,
// each naming its place, neighbours sharing the column or row at their cut.
TEST_F(Guide, LargeBoardsGoAtTrueSizeOverSeveralSheets)
{
    // The column numbers above a page's drawing: the topmost small print of digits, with their centres.
    const auto numbers = [](const std::vector<Word>& page) {
        const auto isNumber = [](const Word& word) {
            return word.yMax - word.yMin < 8 && !word.text.empty() &&
                   word.text.find_first_not_of("0123456789") == std::string::npos;
        };
        // Not the 10 of the scale bar's note.
        double bar = -1e9;
        for (const Word& word : page)
            if (word.text == "cm:")
                bar = word.yMin;
        double top = 1e9;
        for (const Word& word : page)
            if (isNumber(word) && std::fabs(word.yMin - bar) > 1)
                top = std::min(top, word.yMin);
        std::map<unsigned, double> across;
        for (const Word& word : page)
            if (isNumber(word) && std::fabs(word.yMin - top) < 1)
                across[unsigned(std::stoul(word.text))] = word.x();
        return across;
    };
    writeFile(directory + "/maxi.txt", squarePattern(29, 29, "0123"));
    writeFile(directory + "/ring.txt", circlePattern(50, "abc"));
    writeFile(directory + "/abc.txt", paletteOf("abc"));
    const struct {
        std::vector<std::string> arguments;
        double pitchMillimetres;
        std::vector<std::string> places;
    } cases[] = {
        {{"brands/hama-maxi.txt", "maxi.txt"}, 10, {"top left", "top right", "bottom left", "bottom right"}},
        {{"abc.txt", "ring.txt"},
         5,
         {"top left", "top middle", "top right", "middle left", "middle", "middle right", "bottom left",
          "bottom middle", "bottom right"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"instruction"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {"-o", "guide.pdf"});
        const auto result = runQuilto(arguments, directory);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(tool("pdftotext -bbox guide.pdf words.html", directory).exitCode, 0);
        const auto pages = pageWords(readFile(directory + "/words.html"));
        ASSERT_GE(pages.size(), 1 + c.places.size()) << c.arguments[1];
        std::vector<std::map<unsigned, double>> sheetNumbers;
        for (std::size_t s = 0; s < c.places.size(); ++s) {
            const std::string text = pageText(pages[1 + s]);
            EXPECT_EQ(text.find("Board A1, sheet " + std::to_string(s + 1) + " of " + std::to_string(c.places.size()) +
                                ", " + c.places[s]),
                      0u)
                << text;
            EXPECT_NE(text.find("true size, " + std::to_string(int(c.pitchMillimetres)) + " mm from peg to peg"),
                      std::string::npos);
            sheetNumbers.push_back(numbers(pages[1 + s]));
        }
        // The pitch: the nearest two beads' symbols on a sheet.
        double nearest = 1e9;
        const std::vector<Word>& sheet = pages[2];
        for (std::size_t a = 0; a < sheet.size(); ++a)
            for (std::size_t b = a + 1; b < sheet.size(); ++b)
                // Symbols are half a pitch tall, edge numbers at most 7 points.
                if (sheet[a].text.size() == 1 && sheet[b].text.size() == 1 &&
                    std::min(sheet[a].yMax - sheet[a].yMin, sheet[b].yMax - sheet[b].yMin) >
                        0.4 * c.pitchMillimetres * 72 / 25.4)
                    nearest = std::min(nearest,
                                       std::hypot(sheet[a].x() - sheet[b].x(),
                                                  (sheet[a].yMin + sheet[a].yMax - sheet[b].yMin - sheet[b].yMax) / 2));
        // Ring pegs stand a little closer than a pitch along their ring; scaled to fit, they would stand far closer.
        EXPECT_NEAR(nearest, c.pitchMillimetres * 72 / 25.4, 0.07 * c.pitchMillimetres * 72 / 25.4) << c.arguments[1];
        if (c.arguments[1] != "maxi.txt")
            continue;
        // Measured again between the column numbers at either end of the first sheet.
        const auto& first = sheetNumbers[0];
        ASSERT_GE(first.size(), 2u);
        const unsigned low = first.begin()->first, high = first.rbegin()->first;
        EXPECT_NEAR((first.at(high) - first.at(low)) / (high - low), c.pitchMillimetres * 72 / 25.4, 0.05);
        // The last column of the left sheet is the first of the right one.
        EXPECT_EQ(sheetNumbers[1].begin()->first, high) << c.arguments[1];
    }
}

// Every page carries a bar of 10 cm, to check that the printer kept the size.
TEST_F(Guide, EveryPageCarriesATenCentimetreBar)
{
    const auto guide = write({paletteOf("ab"), squarePattern(40, 40, "ab")}, {"--mirror"});
    ASSERT_EQ(guide->words.size(), 1u + 4u);
    for (std::size_t p = 0; p < guide->words.size(); ++p) {
        EXPECT_NE(pageText(guide->words[p]).find("10 cm: the print is at true size where this bar measures 10 cm"),
                  std::string::npos)
            << p;
        const std::string page = std::to_string(p + 1);
        ASSERT_EQ(tool("pdftoppm -r 144 -singlefile -f " + page + " -l " + page + " guide.pdf bar", directory).exitCode,
                  0);
        const Picture picture = readPpm(readFile(directory + "/bar.ppm"));
        // The longest run of dark pixels that starts at the left margin, in the heading's rows.
        const unsigned margin = unsigned(GuidePage::margin / 72 * 144);
        unsigned longest = 0;
        for (unsigned y = 0; y < 300; ++y) {
            unsigned run = 0, start = 0;
            for (unsigned x = 0; x < picture.width; ++x) {
                const std::size_t at = (std::size_t(y) * picture.width + x) * 3;
                const bool dark = std::uint8_t(picture.pixels[at]) < 160;
                if (dark && run == 0)
                    start = x;
                run = dark ? run + 1 : 0;
                if (start + 2 >= margin && start <= margin + 2)
                    longest = std::max(longest, run);
            }
        }
        // 10 cm at 144 dots per inch, with the line's round-off at each end.
        EXPECT_NEAR(longest, 100 / 25.4 * 144, 3) << p;
    }
}

// Places of the grid without a bead get no board, and no page, but keep
// their labels' places: the boards that remain keep the labels of the grid.
TEST_F(Guide, GridPlacesWithoutBeadsGetNoBoard)
{
    std::string pattern = "square\n\n";
    for (unsigned y = 0; y < 58; ++y) {
        for (unsigned x = 0; x < 58; ++x)
            pattern += (x < 29) == (y < 29) ? cellSymbol("ab", x + y) : '.';
        pattern += "\n";
    }
    const auto guide = write({paletteOf("ab"), pattern + "\n"}, {});
    const GuideSection& section = guide->layout->sections()[0];
    ASSERT_EQ(section.boards.size(), 2u);
    EXPECT_EQ(section.boards[0].label, "A1");
    EXPECT_EQ(section.boards[1].label, "B2");
    EXPECT_EQ(section.emptyPlaces.size(), 2u);
    EXPECT_EQ(guide->words.size(), 1u + 2u);
    const std::string overview = pageText(guide->words[0]);
    EXPECT_NE(overview.find("2 boards"), std::string::npos) << overview;
    EXPECT_EQ(overview.find("A2"), std::string::npos) << overview;
}
