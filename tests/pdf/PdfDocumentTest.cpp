// The PDF writer's bytes: cross-reference offsets, compressed pages (read
// back with zlib), strings and numbers as PDF readers take them.
#include "framework/pdf/Document.h"
#include "framework/stream/Stream.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <zlib.h>

#include <string>
#include <vector>

using namespace ZARV::Pdf;

namespace {

class StringStream : public ZARV::WriteStream {
public:
    void write(const void* source, std::uint64_t count) override
    {
        text.append(static_cast<const char*>(source), count);
    }
    std::string text;
};

// The page content streams of the file, inflated, in file order.
std::vector<std::string> contents(const std::string& file)
{
    std::vector<std::string> streams;
    for (std::size_t at = file.find("stream\n"); at != std::string::npos; at = file.find("stream\n", at + 1)) {
        if (file.compare(at - 3, 3, "end") == 0)
            continue;
        const std::size_t length = std::stoul(file.substr(file.rfind("/Length ", at) + 8));
        std::string inflated(1 << 20, '\0');
        uLongf size = inflated.size();
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                             reinterpret_cast<const Bytef*>(file.data() + at + 7), length),
                  Z_OK);
        EXPECT_EQ(file.compare(at + 7 + length, 10, "\nendstream"), 0);
        streams.push_back(inflated.substr(0, size));
    }
    return streams;
}

} // namespace

TEST(Document, CrossReferenceGivesTheOffsetOfEveryObject)
{
    StringStream out;
    Document document(out, "A (title) \\ of mine", 2);
    Content first, second;
    first.text(StandardFont::Helvetica, 9, 10, 20, "one");
    second.circle(50, 50, 10);
    second.fill();
    document.addPage(595.276, 841.89, first);
    document.addPage(612, 792, second);
    document.finish();
    const std::string& file = out.text;

    ASSERT_EQ(file.compare(0, 9, "%PDF-1.4\n"), 0);
    ASSERT_EQ(file.substr(file.size() - 6), "%%EOF\n");
    const std::size_t start = std::stoul(file.substr(file.rfind("startxref\n") + 10));
    ASSERT_EQ(file.compare(start, 5, "xref\n"), 0);
    // 5 shared objects and two per page, after the free entry 0.
    ASSERT_EQ(file.compare(start + 5, 5, "0 10\n"), 0);
    EXPECT_EQ(file.compare(start + 10, 20, "0000000000 65535 f \n"), 0);
    for (int object = 1; object < 10; ++object) {
        const std::string entry = file.substr(start + 10 + 20 * object, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        EXPECT_EQ(file.compare(offset, std::to_string(object).size() + 6, std::to_string(object) + " 0 obj"), 0)
            << object;
    }
    EXPECT_NE(file.find("/Size 10 /Root 1 0 R /Info 5 0 R"), std::string::npos);
    EXPECT_NE(file.find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
    EXPECT_NE(file.find("/MediaBox [0 0 612.00 792.00]"), std::string::npos);
    EXPECT_NE(file.find("/Title (A \\(title\\) \\\\ of mine)"), std::string::npos);
    EXPECT_NE(file.find("/BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding"), std::string::npos);

    const std::vector<std::string> pages = contents(file);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], first.operators());
    EXPECT_EQ(pages[1], second.operators());
}

// A page handed over in pieces as it is drawn reads back as the whole of it,
// and a document refuses to end with other than the pages it announced.
TEST(Document, PagesDrainedInPiecesAndTheAnnouncedCount)
{
    StringStream out;
    Document document(out, "pieces", 2);
    Content content;
    std::string whole;
    for (int i = 0; i < 3000; ++i) {
        content.rectangle(i, i % 7, 1, 1);
        if (i % 1000 == 999) {
            whole += content.operators();
            document.drain(content);
            EXPECT_EQ(content.operators(), "");
        }
    }
    content.fill();
    whole += content.operators();
    document.addPage(100, 100, content);
    EXPECT_THROW(document.finish(), std::logic_error);
    document.addPage(100, 100, Content());
    EXPECT_THROW(document.addPage(100, 100, Content()), std::logic_error);
    document.finish();
    const std::vector<std::string> pages = contents(out.text);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], whole);
    EXPECT_NE(out.text.find("/Kids [6 0 R 8 0 R] /Count 2"), std::string::npos);

    // Without a stream the pages are only counted.
    Document counted;
    counted.addPage(1, 1, content);
    counted.drain(content);
    counted.addPage(1, 1, content);
    EXPECT_EQ(counted.pageCount(), 2u);
}

// A stream that fails as a full disk does: pages written on the background
// thread raise its failure in the caller, and the document abandoned with
// pages still in work ends without harm.
TEST(Document, FailureOfTheStreamReachesTheCaller)
{
    class Full : public ZARV::WriteStream {
    public:
        void write(const void*, std::uint64_t count) override
        {
            if ((written += count) > 4096)
                throw std::runtime_error("disk full");
        }
        std::uint64_t written = 0;
    };
    Content content;
    for (int i = 0; i < 3000; ++i)
        content.rectangle(i, i % 7, 1, 1);
    for (const bool drained : {false, true}) {
        Full out;
        EXPECT_THROW(
            {
                Document document(out, "full", 400);
                for (int page = 0; page < 400; ++page) {
                    Content copy = content;
                    if (drained)
                        document.drain(copy);
                    document.addPage(100, 100, copy);
                }
                document.finish();
            },
            std::runtime_error)
            << drained;
        EXPECT_GT(out.written, 4096u);
    }
}

TEST(Content, WritesOperatorsAsReadersTakeThem)
{
    Content content;
    // Black, width 1 and square ends are where every page starts: nothing to write.
    content.fillColour({0, 0, 0});
    content.lineWidth(1);
    content.fillColour({1, 0.5, 0.0004});
    content.fillColour({1, 0.5, 0.0004});
    content.moveTo(-0.0001, 12.3456);
    content.lineTo(1e6, -7.25);
    content.stroke();
    content.save();
    content.roundLineEnds();
    content.dot(1, 2);
    content.restore();
    content.roundLineEnds();
    // Delimiters and the escape are escaped, line ends spelt in octal, Latin-1 kept.
    content.text(StandardFont::HelveticaBold, 7.5, 1, 2, std::string("a(b)c\\\r\n\xE9", 9));
    content.text(StandardFont::HelveticaBold, 7.5, 3, 4, "x");
    EXPECT_EQ(content.operators(),
              "1 0.5 0 rg\n"
              "0 12.346 m\n"
              "1000000 -7.25 l\n"
              "S\n"
              "q\n"
              "1 J 1 j\n"
              "1 2 m 1 2 l\n"
              "Q\n"
              "1 J 1 j\n"
              "BT\n/F2 7.5 Tf\n1 2 Td\n(a\\(b\\)c\\\\\\015\\012\xE9) Tj\nET\n"
              "BT\n3 4 Td\n(x) Tj\nET\n");
}

TEST(StandardFont, MeasuresWithThePublishedWidths)
{
    // Helvetica: H 722, e 556, l 222, o 556; the bold face: 722, 556, 278, 611.
    EXPECT_DOUBLE_EQ(textWidth(StandardFont::Helvetica, 10, "Hello"), 22.78);
    EXPECT_DOUBLE_EQ(textWidth(StandardFont::HelveticaBold, 10, "Hello"), 24.45);
    // WinAnsi: the en dash, the multiplication sign, e acute and the bullet of an unused code.
    EXPECT_DOUBLE_EQ(textWidth(StandardFont::Helvetica, 1000, "\x96\xD7\xE9\x81"), 556 + 584 + 556 + 350);
    EXPECT_DOUBLE_EQ(textWidth(StandardFont::Helvetica, 10, std::string("\0\n", 2)), 0);
}
