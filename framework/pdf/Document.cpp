#include "framework/pdf/Document.h"

#include "framework/core/FixedNotation.h"
#include "framework/core/ParallelWork.h"
#include "framework/stream/Stream.h"
#include "framework/zlib/Zlib.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ZARV::Pdf {

namespace {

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
        result += static_cast<unsigned char>(c) < 32 ? ' ' : c;
    }
    return result + ")";
}

} // namespace

// Objects are numbered as written and the offset of each is kept for the
// cross-reference table.
class Document::Writer {
public:
    explicit Writer(WriteStream& stream) : stream(stream) {}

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
    void begin(std::uint32_t number)
    {
        if (offsets.size() < number)
            offsets.resize(number);
        offsets[number - 1] = position;
        raw(std::to_string(number) + " 0 obj\n");
    }

    void reserve(std::size_t objects) { offsets.reserve(objects); }
    std::uint32_t nextObject() const { return std::uint32_t(offsets.size() + 1); }

    void crossReference(std::uint32_t root, std::uint32_t info)
    {
        const std::uint64_t start = position;
        raw("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
        for (const std::uint64_t offset : offsets) {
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

// Up to so many bytes of operators wait to be compressed together.
constexpr std::size_t batchLimit = 8 << 20;

struct Document::Compressor {
    Compressor() : sink(compressed), zlib(sink) {}
    void write(const std::string& operators)
    {
        // The writer takes at most 4 GiB at a time.
        for (std::size_t at = 0; at < operators.size(); at += 1u << 30) {
            const std::size_t piece = std::min<std::size_t>(operators.size() - at, 1u << 30);
            zlib.write(reinterpret_cast<const std::uint8_t*>(operators.data() + at), std::uint32_t(piece));
        }
    }

    std::string compressed;
    StringSink sink;
    Zlib::Writer zlib;
};

// 1 catalogue, 2 page tree, 3 and 4 fonts, 5 information, then each page and its content.
constexpr std::uint32_t firstPage = 6;

Document::Document() = default;

Document::~Document()
{
    // A document abandoned half way: its thread must end before what it uses.
    if (background) {
        try {
            background->wait();
        } catch (...) {
        }
    }
}

Document::Document(WriteStream& stream, const std::string& title, std::size_t pages)
    : writer(std::make_unique<Writer>(stream)), background(std::make_unique<BackgroundWork>()), announced(pages)
{
    Writer& out = *writer;
    out.reserve(firstPage - 1 + 2 * pages);
    // A comment of bytes above 127 marks the file as binary for transfer programs.
    out.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    out.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    out.begin(2);
    std::string kids = "<< /Type /Pages /Kids [";
    for (std::size_t i = 0; i < pages; ++i) {
        kids += (i ? " " : "") + std::to_string(firstPage + 2 * i) + " 0 R";
        // In pieces: the tree of a million pages is long.
        if (kids.size() >= 1 << 16) {
            out.raw(kids);
            kids.clear();
        }
    }
    out.raw(kids + "] /Count " + std::to_string(pages) + " >>\nendobj\n");
    for (const StandardFont font : {StandardFont::Helvetica, StandardFont::HelveticaBold})
        out.object(font == StandardFont::Helvetica ? 3 : 4, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                                                baseFontName(font) + " /Encoding /WinAnsiEncoding >>");
    out.object(5, "<< /Title " + literal(title) + " /Producer (quilto) >>");
}

void Document::drain(Content& content)
{
    if (writer) {
        if (!open) {
            // The pages before come first in the file.
            writeBatch();
            open = std::make_unique<Compressor>();
        }
        // The piece is compressed in the background while the next is drawn.
        background->start([compressor = open.get(), piece = content.operators()] { compressor->write(piece); });
    }
    content.clearOperators();
}

void Document::addPage(double width, double height, const Content& content)
{
    if (writer && added == announced)
        throw std::logic_error("More pages than the document announced");
    ++added;
    if (!writer)
        return;
    if (open) {
        background->wait();
        open->write(content.operators());
        open->zlib.finish();
        writePage(width, height, open->compressed);
        open.reset();
        return;
    }
    batch.push_back({width, height, content.operators()});
    batchBytes += content.operators().size();
    if (batchBytes >= batchLimit)
        writeBatch();
}

void Document::writeBatch()
{
    if (batch.empty())
        return;
    background->start([this, pages = std::move(batch)] {
        std::vector<std::string> compressed(pages.size());
        parallelRanges(std::uint32_t(pages.size()), 1, [&](std::uint32_t begin, std::uint32_t end) {
            for (std::uint32_t i = begin; i < end; ++i) {
                Compressor compressor;
                compressor.write(pages[i].operators);
                compressor.zlib.finish();
                compressed[i] = std::move(compressor.compressed);
            }
        });
        for (std::size_t i = 0; i < pages.size(); ++i)
            writePage(pages[i].width, pages[i].height, compressed[i]);
    });
    batch.clear();
    batchBytes = 0;
}

void Document::writePage(double width, double height, const std::string& compressed)
{
    Writer& out = *writer;
    const std::uint32_t number = out.nextObject();
    out.object(number, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Pdf::number(width) + " " + Pdf::number(height) +
                           "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                           "/Contents " +
                           std::to_string(number + 1) + " 0 R >>");
    out.begin(number + 1);
    out.raw("<< /Length " + std::to_string(compressed.size()) + " /Filter /FlateDecode >>\nstream\n");
    out.raw(compressed);
    out.raw("\nendstream\nendobj\n");
}

void Document::finish()
{
    if (!writer)
        return;
    if (added != announced)
        throw std::logic_error("The document announced " + std::to_string(announced) + " pages and has " +
                               std::to_string(added));
    writeBatch();
    background->wait();
    writer->crossReference(1, 5);
}

} // namespace ZARV::Pdf
