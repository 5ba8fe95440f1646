#pragma once

#include "framework/pdf/Content.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZARV {

class BackgroundWork;
class WriteStream;

namespace Pdf {

// A PDF file of pages drawn with Content and lettered in the two standard
// fonts, which nothing embeds. The file is written as it is made: its head
// when the document begins, each page as it is added, the cross-reference
// table at the end, so that a long document is never held whole. The page
// tree comes first, so the number of pages must be known ahead; a document
// without a stream only counts the pages added, for a dry run that tells it.
// Pages are compressed a batch at a time on every core, and on a thread of
// their own while the next are drawn; the bytes are those of one thread.
class Document {
public:
    Document();
    // title is the document's title in the reader's window, in WinAnsi bytes.
    Document(WriteStream& stream, const std::string& title, std::size_t pages);
    ~Document();
    Document(const Document&) = delete;

    // Compresses the operators the content holds so far into the page that
    // the next addPage ends, and empties them; a page of millions of marks
    // is then held only compressed.
    void drain(Content& content);
    // Sizes in points.
    void addPage(double width, double height, const Content& content);
    std::size_t pageCount() const { return added; }
    // Ends the file; every page announced must have been added.
    void finish();

private:
    class Writer;
    struct Compressor;
    struct Pending {
        double width, height;
        std::string operators;
    };

    // Hands the batch to the background thread, which compresses and writes it.
    void writeBatch();
    void writePage(double width, double height, const std::string& compressed);

    std::unique_ptr<Writer> writer;
    std::unique_ptr<Compressor> open;
    std::vector<Pending> batch;
    std::size_t batchBytes = 0;
    std::unique_ptr<BackgroundWork> background;
    std::size_t announced = 0, added = 0;
};

} // namespace Pdf
} // namespace ZARV
