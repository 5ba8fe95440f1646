/*
 * Assembles a complete PDF from pages whose operators were deflated when they were added. Until
 * then each page waits in memory as its size and compressed bytes. write() sends out numbered
 * objects in one pass without seeking back: references use numbers worked out beforehand, while
 * ObjectWriter counts the bytes it passes on and lists the objects' offsets at the end.
 */
#include "framework/pdf/Document.h"

#include "framework/core/FixedNotation.h"
#include "framework/stream/Stream.h"
#include "framework/zlib/Zlib.h"

#include <algorithm>
#include <cstdio>

namespace ZARV::Pdf {

namespace {

// Appends to a string it does not own, which must outlive the sink.
class StringSink : public WriteStream {
public:
    explicit StringSink(std::string& text) : text(text) {}
    void write(const void* source, std::uint64_t count) override
    {
        text.append(static_cast<const char*>(source), count);
    }

private:
    std::string& text;
};

// Keeps both decimals even when they are zero: 612 gives 612.00.
std::string number(double value)
{
    char text[32];
    const auto end = ZARV::toCharsFixed(text, text + sizeof text, value, 2).ptr;
    return std::string(text, end);
}

// A literal string; only the delimiters and the escape need escaping here,
// as the text holds no line ends.
std::string literal(const std::string& bytes)
{
    std::string result = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            result += '\\';
        // Control bytes become blanks. The cast keeps bytes from 0x80 on, negative where char is
        // signed, from being blanked too.
        result += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    }
    return result + ")";
}

// Objects are numbered as written and the offset of each is kept for the
// cross-reference table.
class ObjectWriter {
public:
    explicit ObjectWriter(WriteStream& stream) : stream(stream) {}

    // Everything written must pass through here, since the offsets are taken from position; bytes
    // sent to the stream directly would shift them.
    void raw(const std::string& text)
    {
        stream.write(text.data(), text.size());
        position += text.size();
    }
    void object(std::uint32_t number, const std::string& body)
    {
        begin(number);
        raw(body + "\nendobj\n");
    }
    // Numbers start at 1. One left out below the highest would keep offset 0 and still be listed
    // as in use.
    void begin(std::uint32_t number)
    {
        if (offsets.size() < number)
            offsets.resize(number);
        offsets[number - 1] = position;
        raw(std::to_string(number) + " 0 obj\n");
    }

    void crossReference(std::uint32_t root, std::uint32_t info)
    {
        // Taken before the table is written, as startxref has to point at the word xref.
        const std::uint64_t start = position;
        raw("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
        for (const std::uint64_t offset : offsets) {
            // An entry is exactly 20 bytes, so that readers can find one by its number; the last
            // byte here is for the terminating zero.
            char entry[21];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
            raw(entry);
        }
        raw("trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root " + std::to_string(root) +
            " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n");
    }

private:
    WriteStream& stream;
    std::uint64_t position = 0;
    std::vector<std::uint64_t> offsets;
};

} // namespace

void Document::addPage(double width, double height, const Content& content)
{
    Page page{width, height, {}};
    StringSink sink(page.compressed);
    Zlib::Writer zlib(sink);
    const std::string& operators = content.operators();
    // The writer takes at most 4 GiB at a time.
    for (std::size_t at = 0; at < operators.size(); at += 1u << 30) {
        const std::size_t piece = std::min<std::size_t>(operators.size() - at, 1u << 30);
        zlib.write(reinterpret_cast<const std::uint8_t*>(operators.data() + at), std::uint32_t(piece));
    }
    // Must come before the page is moved: the sink refers to this page's string, and bytes flushed
    // later would miss the stored one.
    zlib.finish();
    pages.push_back(std::move(page));
}

void Document::write(WriteStream& stream) const
{
    // 1 catalogue, 2 page tree, 3 and 4 fonts, 5 information, then each page and its content.
    const std::uint32_t firstPage = 6;
    ObjectWriter out(stream);
    // A comment of bytes above 127 marks the file as binary for transfer programs.
    out.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    out.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 6 + 2i and its content 7 + 2i. Three pages are 6, 8 and 10, their contents
    // 7, 9 and 11, and the table's size is 12.
    for (std::uint32_t i = 0; i < pages.size(); ++i)
        kids += (i ? " " : "") + std::to_string(firstPage + 2 * i) + " 0 R";
    out.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    // The page resources below tie objects 3 and 4 to /F1 and /F2, the names Content::text()
    // selects the fonts by.
    for (const StandardFont font : {StandardFont::Helvetica, StandardFont::HelveticaBold})
        out.object(font == StandardFont::Helvetica ? 3 : 4, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                                                baseFontName(font) + " /Encoding /WinAnsiEncoding >>");
    out.object(5, "<< /Title " + literal(title) + " /Producer (quilto) >>");
    for (std::uint32_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        const std::uint32_t number = firstPage + 2 * i;
        // The local number hides the function of that name, hence the qualified calls.
        out.object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Pdf::number(page.width) + " " +
                               Pdf::number(page.height) +
                               "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                               "/Contents " +
                               std::to_string(number + 1) + " 0 R >>");
        out.begin(number + 1);
        // The length counts the compressed bytes alone, without the line feed before endstream.
        out.raw("<< /Length " + std::to_string(page.compressed.size()) + " /Filter /FlateDecode >>\nstream\n");
        out.raw(page.compressed);
        out.raw("\nendstream\nendobj\n");
    }
    out.crossReference(1, 5);
}

} // namespace ZARV::Pdf
