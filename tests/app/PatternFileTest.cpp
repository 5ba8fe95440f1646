// Pattern files as the commands read them, run as a real process: files that
// are no pattern are refused with the line and what it should hold, and any
// line end an editor writes is read as one.
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuiltoTest;

namespace {

// Runs quilto in a temporary directory on pattern text the tests write, and compares exit code,
// error text and output with exact expectations. Bad or unusual text goes through show, which
// needs the palette that SetUp writes, while text that must survive reading goes through reshape,
// whose output is again a pattern to compare. The file names passed are relative, so a run depends
// on the directory SetUp made before the test body.
class PatternFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = makeTempDirectory();
        writeFile(directory + "/pal.txt", "a 1 0 0\nb 0 0 1\n");
    }

    // The pattern as create reads it for reshaping and writes it again.
    RunResult reshape(const std::string& type, const std::string& size, const std::string& text) const
    {
        // Each call overwrites in.txt, so a test may call this repeatedly and gets the result of
        // the latest text.
        writeFile(directory + "/in.txt", text);
        return runQuilto({"create", type, size, "--reshape", "in.txt"}, directory);
    }

    std::string directory;
};

} // namespace

TEST_F(PatternFile, WhatIsNoPatternIsRefusedWithItsLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string types = "; expected square, hex or circle. \n";
    const Case cases[] = {
        {"unknown type", "star\n\nab\n\n", "bad.txt, line 1: \"star\" is no pattern type" + types},
        {"no type line", "ab\nba\n\n", "bad.txt, line 1: \"ab\" is no pattern type" + types},
        {"long type line", std::string(5000, 'x') + "\n\nab\n\n",
         "bad.txt, line 1: \"" + std::string(80, 'x') + "\xE2\x80\xA6\" is no pattern type" + types},
        {"circle centre of two", "circle\n\nab\nabbaab\n\n",
         "bad.txt, line 3: Expected 1 cell, the centre, as the first row of a circle layer. \n"},
        {"square row too long", "square\n\nab\nabc\n\n",
         "bad.txt, line 4: Missmatching line length. Expected 2 bytes, as the layer's first row has. \n"},
        {"circle ring of five", "circle\n\na\nabbaa\n\n",
         "bad.txt, line 4: Missmatching line length. Expected 6 cells, ring 1 of a circle. \n"},
        {"hex without shift", "hex\n\na b \na b \n\n",
         "bad.txt, line 4: Expected a blank at byte 1 of this hex row: blanks sit between the cells, and odd rows "
         "start "
         "with one. \n"},
        {"hex cells side by side", "hex\n\nab\nba\n\n",
         "bad.txt, line 3: Expected a blank at byte 2 of this hex row: blanks sit between the cells, and odd rows "
         "start "
         "with one. \n"},
        {"hex row of odd length", "hex\n\na b\n b \n\n",
         "bad.txt, line 3: Expected an even number of bytes in a hex row, a cell and a blank for each peg. \n"},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/bad.txt", c.text);
        const RunResult result = runQuilto({"show", "pal.txt", "bad.txt", "out.ppm"}, directory);
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(result.err, c.message) << c.what;
    }
}

TEST_F(PatternFile, QuiltosOwnFilesReadAsBefore)
{
    for (const char* type : {"square", "hex", "circle"}) {
        const RunResult made = runQuilto({"create", type, "4", "--fill", "a"}, directory);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // Same type and same size, so reshaping has nothing to change, and any difference in the
        // output comes from reading or writing.
        const RunResult again = reshape(type, "4", made.out);
        EXPECT_EQ(again.exitCode, 0) << type << ": " << again.err;
        EXPECT_EQ(again.out, made.out) << type;
    }
}

TEST_F(PatternFile, CarriageReturnsAloneEndLines)
{
    struct Case {
        const char* type;
        std::string lineFeeds;
    };
    const Case cases[] = {
        {"square", "square\n\nab\nba\n\nbb\naa\n\n"},
        {"hex", "hex\n\na b \n b a\n\n"},
        {"circle", "circle\n\na\nabbaab\n\n"},
    };
    for (const Case& c : cases) {
        // The line-feed text sets the expected output. It has to succeed first, or the variants
        // below would be compared with the output of a failed run.
        const RunResult expected = reshape(c.type, "2", c.lineFeeds);
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        std::string returns = c.lineFeeds, both;
        for (char& byte : returns)
            if (byte == '\n')
                byte = '\r';
        for (const char byte : c.lineFeeds)
            both += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        // Three variants of one pattern: carriage returns alone, pairs of both bytes, and carriage
        // returns with the last byte cut off. The last one ends right after the final row's own
        // line end, so the closing blank line is missing and the end of the file has to close the
        // layer.
        for (const std::string& text : {returns, both, returns.substr(0, returns.size() - 1)}) {
            const RunResult result = reshape(c.type, "2", text);
            EXPECT_EQ(result.exitCode, 0) << c.type << ": " << result.err;
            EXPECT_EQ(result.out, expected.out) << c.type;
        }
    }
}

TEST_F(PatternFile, ReadingStaysWithinASmallMultipleOfTheFile)
{
    // One row of 48 MB, kept as read: the main copy of the file is the layer itself.
    const std::size_t length = 48u << 20;
    const RunResult result = reshape("square", "1", "square\n\n" + std::string(length, 'a') + "\n\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "square\n\na\n\n");
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer keeps freed memory aside
    // Twice the row is 2 * 50331648 / 1024 = 98304 KB. A second full copy held beside the first
    // would reach that bound.
    EXPECT_LT(result.peakKilobytes, long(2 * length / 1024)) << "peak " << result.peakKilobytes << " KB";
#endif
}

TEST_F(PatternFile, TextAsEditorsSaveItIsReadOrRefusedWithHowToSaveIt)
{
    const std::string utf8 =
        "The cells are UTF-8 characters, some of more than one byte, where a cell is one byte: "
        "save the pattern in Latin-1 (ISO 8859-1), as quilto writes it. \n";
    // Replaces the palette from SetUp with one that also has the byte E9, so the Latin-1 case can
    // be shown with a colour for that cell.
    writeFile(directory + "/pal.txt", "a 1 0 0\nb 0 0 1\n\xE9 0 1 0\n");
    struct Case {
        const char* what;
        std::string text;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFsquare\n\nab\nba\n\n", 0, ""},
        {"Latin-1 cells",
         "square\n\na\xE9\n\xE9"
         "b\n\n",
         0, ""},
        {"UTF-8 rows of one length",
         "square\n\na\xC3\xA9\n\xC3\xA9"
         "b\n\n",
         1, "bad.txt, line 3: " + utf8},
        {"UTF-8 in a row too long", "square\n\nab\na\xC3\xA9\n\n", 1, "bad.txt, line 4: " + utf8},
        {"UTF-8 before a row too short", "square\n\na\xC3\xA9\nab\n\n", 1, "bad.txt, line 4: " + utf8},
    };
    for (const Case& c : cases) {
        writeFile(directory + "/bad.txt", c.text);
        const RunResult result = runQuilto({"show", "pal.txt", "bad.txt", "out.ppm"}, directory);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        // Cases that succeed expect an empty error text, so a warning would fail them as well.
        EXPECT_EQ(result.err, c.message) << c.what;
    }
}
