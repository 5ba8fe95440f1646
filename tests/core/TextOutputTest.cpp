/*
 * Checks the text a user gets to read: formatted numbers and line ends, wrapped words, and
 * exception reports. Output chains a memory buffer, a stream and a writer, so a test writes
 * through the top and compares the complete text at the bottom. The wrapper sits on that writer
 * and adds indents and line breaks, whereas exception reports go to a standard string stream
 * through report().
 */
#include "framework/core/Exception.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/TextWrapper.h"
#include "framework/stream/TextWriter.h"

#include <gtest/gtest.h>

using namespace ZARV;

namespace {

class Output {
public:
    Output() : stream(buffer), writer(stream) {}
    std::string text() const { return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size()); }

    // Members are constructed in the order declared here. The stream takes the buffer and the
    // writer takes the stream, so this order must stay.
    IncrementalBuffer buffer;
    BufferStream stream;
    TextWriter writer;
};

TEST(TextWriter, FormatsNumbersAsTheClassicStream)
{
    Output out;
    // Floats get six significant digits, with an exponent once the integer part needs more:
    // 1234567 becomes 1.23457e+06.
    out.writer << 0.1f << " " << 1234567.0f << " " << 4294967295u << " " << std::int32_t(-12) << " " << 0.5f << " "
               << 1.0f / 3.0f << " " << 1e6f << " " << 'x';
    EXPECT_EQ(out.text(), "0.1 1.23457e+06 4294967295 -12 0.5 0.333333 1e+06 x");
}

TEST(TextWriter, NewlineConventions)
{
    // The value 7 stands for an unrecognised convention, which falls back to a plain line feed.
    for (const auto& [convention, expected] :
         {std::pair<std::uint32_t, std::string>{Lf, "\n"}, {Cr, "\r"}, {CrLf, "\r\n"}, {7, "\n"}}) {
        Output out;
        out.writer.setNewline(convention);
        out.writer << EndOfLine << Tab;
        EXPECT_EQ(out.text(), expected + "\t") << convention;
    }
}

TEST(TextWriter, UnknownSpecialIsRefused)
{
    Output out;
    try {
        out.writer << Special(3);
        FAIL();
    } catch (const UnexpectedValueException& e) {
        EXPECT_EQ(e.message(), "3 is not a known special text sequence. ");
    }
}

TEST(TextWrapper, BreaksBeforeAWordThatDoesNotFit)
{
    Output out;
    TextWrapper wrapper(out.writer, "    ", 20, 0);
    // The blank after a word counts towards the width. Indent, "alpha " and "beta " fill 4 + 6 + 5
    // = 15 columns, and "gamma " would make 21, more than 20. The second line ends at 4 + 6 + 6 =
    // 16.
    wrapper.writeWords("alpha beta gamma delta");
    EXPECT_EQ(out.text(), "    alpha beta \n    gamma delta ");
    EXPECT_EQ(wrapper.currentColumn(), 16u);
}

TEST(TextWrapper, PadsFromTheCursorToTheIndent)
{
    Output out;
    // The cursor is already at column 10, so 24 - 10 = 14 blanks reach the indent.
    TextWrapper wrapper(out.writer, std::string(24, ' '), 79, 10);
    wrapper.write("x");
    EXPECT_EQ(out.text(), std::string(14, ' ') + "x");
}

TEST(TextWrapper, CutsAWordLongerThanALine)
{
    Output out;
    TextWrapper wrapper(out.writer, "  ", 10, 0);
    // An indent of 2 leaves 8 characters per line. The full pieces are cut without a trailing
    // blank; the last one, "q", gets it as usual.
    wrapper.writeWords("abcdefghijklmnopq");
    EXPECT_EQ(out.text(), "  abcdefgh\n  ijklmnop\n  q ");
}

TEST(TextWrapper, ExactlyFullLineStays)
{
    Output out;
    TextWrapper wrapper(out.writer, "", 6, 0);
    // Three columns for "ab " and three for "cd " give exactly 6, which does not exceed the width.
    wrapper.writeWords("ab cd");
    EXPECT_EQ(out.text(), "ab cd ");
}

TEST(TextWrapper, ConsecutiveBlanksBecomeLoneBlanks)
{
    Output out;
    TextWrapper wrapper(out.writer, "", 79, 0);
    // The empty word between the two blanks is written as a blank of its own.
    wrapper.writeWords("a  b");
    EXPECT_EQ(out.text(), "a  b ");
}

std::string report(const Exception& exception)
{
    std::ostringstream out;
    writeReport(exception, out);
    return out.str();
}

TEST(Exception, MessagesWithEdgeCases)
{
    // Code 0 leaves out the clause on the end of the index, 7 has a name, and 9 falls through to
    // "not recognized".
    EXPECT_EQ(ArchiveImpairedException(0).message(), "Archive impaired, modification prohibited. ");
    EXPECT_EQ(ArchiveImpairedException(7).message(),
              "Archive impaired, end of index CRC_MISSMATCH, modification prohibited. ");
    EXPECT_EQ(ArchiveImpairedException(9).message(),
              "Archive impaired, end of index not recognized, modification prohibited. ");
    // An unsigned char value must print as a number, not as the character with that code.
    EXPECT_EQ((BoundException<unsigned char>(7, 5).message()), "Value (7) out of bound (5). ");
    EXPECT_EQ((SpaceException<std::uint64_t>(10, 4).message()),
              "More space requested (10) than what is available (4). ");
    EXPECT_EQ(ParseException("$(", "template").message(), "String \"$(\" could not be parsed into \"template\". ");
    EXPECT_EQ(Migration::FormatException("png", "Bad CRC. ").message(), "png : Bad CRC. ");
    EXPECT_EQ((NotFoundException<unsigned>(3, "table").message()), "Could not find 3 in table. ");
}

TEST(Exception, NestedArchiveReportsEndWithTheirOwnLineFeeds)
{
    const SupportException inner("interlace");
    // Each exception is given the address of the previous one, forming a chain of three. The
    // deepest line ends with three line feeds, one for itself and one for each report around it.
    const ArchiveImpairedException middle(1, &inner);
    const ArchiveImpairedException outer(2, &middle);
    EXPECT_EQ(report(outer),
              "ZARV class ZARV::ArchiveImpairedException: Archive impaired, end of index INCOMPLETE_HEADER, "
              "modification prohibited. \n"
              "  Previous exception ZARV class ZARV::ArchiveImpairedException: Archive impaired, end of index "
              "INCOMPLETE_LEADER, modification prohibited. \n"
              "  Previous exception ZARV class ZARV::SupportException: No support for interlace. \n\n\n");
    // The caller owns the clone. Its report has to match in full, so cloning must carry the whole
    // chain along.
    std::unique_ptr<Exception> copy(outer.clone());
    EXPECT_EQ(report(*copy), report(outer));
}

TEST(Exception, ReadableTypeNames)
{
    EXPECT_EQ(report(Text::ConversionException("abc", "unsigned int")),
              "ZARV class ZARV::Text::ConversionException: Failed to convert \"abc\" to unsigned int.\n");
    // Type names are compared as exact text: std::uint64_t appears as "unsigned __int64" and
    // std::string in its expanded form with class and struct keywords.
    EXPECT_EQ(report(BoundException<std::uint64_t>(1, 0)),
              "ZARV class ZARV::BoundException<unsigned __int64>: Value (1) out of bound (0). \n");
    EXPECT_EQ(report(NotFoundException<std::string>("a", "b")),
              "ZARV class ZARV::NotFoundException<class std::basic_string<char,struct std::char_traits<char>,class "
              "std::allocator<char> > >: Could not find a in b. \n");
}

} // namespace
