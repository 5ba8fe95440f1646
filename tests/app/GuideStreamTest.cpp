// The guide and the list are written as they are made: the same bytes as
// recorded before, and memory that does not grow with the design's pegs.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using QuiltoTest::readFile;
using QuiltoTest::runQuilto;
using QuiltoTest::writeFile;

namespace {

const std::string goldenDirectory = QUILTO_SOURCE_DIR "/tests/app/golden/guide";

class GuideStream : public ::testing::Test {
protected:
    void SetUp() override { directory = QuiltoTest::makeTempDirectory(); }
    // The guides run to tens of megabytes.
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The SHA-256 of a file, by coreutils.
    std::string digest(const std::string& name) const
    {
        const std::string line = "sha256sum " + directory + "/" + name + " > " + directory + "/digest.out";
        EXPECT_EQ(std::system(line.c_str()), 0);
        return readFile(directory + "/digest.out").substr(0, 64);
    }

    // A side × side design of colours at random, a, b, c and so on.
    void writeDesign(unsigned side, unsigned colours)
    {
        std::mt19937 random(11);
        std::string pattern = "square\n\n";
        pattern.reserve(std::size_t(side) * (side + 1) + 16);
        for (unsigned row = 0; row < side; ++row) {
            for (unsigned column = 0; column < side; ++column)
                pattern += char('a' + random() % colours);
            pattern += '\n';
        }
        writeFile(directory + "/design.txt", pattern + "\n");
        std::string palette;
        for (unsigned i = 0; i < colours; ++i)
            palette += std::string(1, char('a' + i)) + " " + std::to_string(i % 3 / 2.0) + " " +
                       std::to_string(i % 5 / 4.0) + " " + std::to_string(i / double(colours)) + " Colour " +
                       std::to_string(i + 1) + "\n";
        writeFile(directory + "/palette.txt", palette);
    }

    // The page count pdfinfo reads.
    std::size_t pages(const std::string& name) const
    {
        const std::string line = "pdfinfo " + directory + "/" + name + " > " + directory + "/info.out";
        EXPECT_EQ(std::system(line.c_str()), 0);
        const std::string info = readFile(directory + "/info.out");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? 0 : std::stoul(info.substr(at + 6));
    }

    std::string directory;
};

// Outputs recorded when every page was held until the file was written:
// several sections of every kind, a page for each peg (many batches of pages),
// a range's own sizes, an overview of 90000 beads, compressed in pieces, as
// printed and ironed, and boards over several sheets.
TEST_F(GuideStream, WritesTheBytesRecordedBeforeStreaming)
{
    for (const char* fixture : {"small.txt", "hex.txt", "circle.txt", "wide.txt"})
        std::filesystem::copy_file(goldenDirectory + "/" + fixture, directory + "/" + fixture);
    std::map<std::string, std::string> recorded;
    std::istringstream lines(readFile(goldenDirectory + "/digests.txt"));
    for (std::string name, sum; lines >> name >> sum;)
        recorded[name] = sum;
    const std::string hama = "palettes/hama.txt";
    const std::vector<std::pair<std::string, std::vector<std::string>>> calls = {
        {"sections.pdf", {hama, "small.txt", "hex.txt", "circle.txt"}},
        {"hex.pdf", {hama, "hex.txt"}},
        {"circle.pdf", {hama, "circle.txt", "--mirror", "--paper", "letter"}},
        {"pegs.pdf", {hama, "small.txt", "--board", "1"}},
        {"pegs.csv", {hama, "small.txt", "--board", "1"}},
        {"range.pdf", {"brands/hama-midi.txt", "small.txt"}},
        {"range.csv", {"brands/hama-midi.txt", "small.txt"}},
        {"wide.pdf", {hama, "wide.txt", "--mirror", "--symbols", "palette", "--background", "lightgray"}},
        {"wide.csv", {hama, "wide.txt", "--mirror", "--symbols", "palette", "--background", "lightgray"}},
        {"fused.pdf", {hama, "wide.txt", "--fused"}},
        {"fusedhex.pdf", {hama, "hex.txt", "--fused", "--mirror"}},
        {"tiled.pdf", {hama, "small.txt", "--pitch", "10mm", "--tile"}},
    };
    ASSERT_EQ(recorded.size(), calls.size());
    for (const auto& [name, arguments] : calls) {
        std::vector<std::string> call{"instruction"};
        call.insert(call.end(), arguments.begin(), arguments.end());
        call.insert(call.end(), {"-o", name});
        const auto result = runQuilto(call, directory);
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        EXPECT_EQ(digest(name), recorded[name]) << name;
    }
}

#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
// 1200 × 1200 pegs on 1764 boards: holding every board's pegs took 150 MB,
// and the file itself 17 MB.
TEST_F(GuideStream, LargeGuideInBoundedMemory)
{
    writeDesign(1200, 26);
    const auto result = runQuilto({"instruction", "palette.txt", "design.txt", "-o", "guide.pdf"}, directory);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_LT(result.peakKilobytes, 40 * 1024) << result.peakKilobytes;
    // The overview and its list, then a page for each board.
    EXPECT_GE(pages("guide.pdf"), 1765u);
}

// A board for each peg: 90000 pages, and a list of 90000 columns.
TEST_F(GuideStream, BoardOfOnePegInBoundedMemory)
{
    writeDesign(300, 5);
    const auto pdf =
        runQuilto({"instruction", "palette.txt", "design.txt", "--board", "1", "-o", "guide.pdf"}, directory);
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    EXPECT_LT(pdf.peakKilobytes, 40 * 1024) << pdf.peakKilobytes;
    EXPECT_GE(pages("guide.pdf"), 90001u);

    // The palette's own symbols, to find them in the design.
    const auto csv = runQuilto(
        {"instruction", "palette.txt", "design.txt", "--board", "1", "--symbols", "palette", "-o", "list.csv"},
        directory);
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_LT(csv.peakKilobytes, 24 * 1024) << csv.peakKilobytes;
    // Each colour's row has a 1 in the column of every peg of that colour.
    const std::string design = readFile(directory + "/design.txt").substr(8);
    std::istringstream list(readFile(directory + "/list.csv"));
    std::string line;
    std::getline(list, line);
    std::getline(list, line);
    EXPECT_EQ(line.compare(0, 55, "symbol,code,name,finish,red,green,blue,total,A1,A2,A3,A"), 0);
    std::size_t rows = 0;
    while (std::getline(list, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line.substr(0, line.size() - 1));
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 8u + 90000u);
        const char symbol = fields[0][0];
        std::size_t ones = 0;
        for (std::size_t peg = 0; peg < 90000; ++peg) {
            const bool here = design[peg / 300 * 301 + peg % 300] == symbol;
            ASSERT_EQ(fields[8 + peg], here ? "1" : "0") << symbol << " at " << peg;
            ones += here;
        }
        EXPECT_EQ(fields[7], std::to_string(ones));
        ++rows;
    }
    EXPECT_EQ(rows, 5u);
}
#endif

} // namespace
