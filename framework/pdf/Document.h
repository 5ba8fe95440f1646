#pragma once

#include "framework/pdf/Content.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZARV {

class WriteStream;

namespace Pdf {

// A PDF file of pages drawn with Content and lettered in the two standard
// fonts, which nothing embeds. Each page's operators are compressed as it is
// added, so a long document holds only its compressed pages.
class Document {
public:
    // Sizes in points.
    void addPage(double width, double height, const Content& content);
    std::size_t pageCount() const { return pages.size(); }
    // The document's title in the reader's window; WinAnsi bytes.
    void setTitle(const std::string& text) { title = text; }

    void write(WriteStream& stream) const;

private:
    struct Page {
        double width, height;
        std::string compressed;
    };

    std::vector<Page> pages;
    std::string title;
};

} // namespace Pdf
} // namespace ZARV
