/*
 * Breaks text into lines by tracking the output column: a piece that would cross the width goes to
 * a new indented line, and one too long for a whole line is cut and fed back through write.
 */
#include "framework/stream/TextWrapper.h"

#include <algorithm>

namespace ZARV {

void TextWrapper::write(const std::string& text)
{
    const std::uint32_t indentLength = std::uint32_t(indent.size());
    if (column < indentLength) {
        writer.write(indent.substr(column));
        column = indentLength;
    }
    if (indentLength + text.size() > width) {
        for (std::size_t at = 0; at < text.size();) {
            // With width 10, indent 2 and column 7, 12 characters are cut into 3, 8 and 1.
            const std::uint32_t room = column >= width ? width - indentLength : width - column;
            const std::size_t piece = std::min<std::size_t>(room, text.size() - at);
            write(text.substr(at, piece));
            at += piece;
        }
        return;
    }
    if (column + text.size() > width) {
        writer.write(writer.newlineText()).write(indent);
        column = indentLength;
    }
    writer.write(text);
    column += std::uint32_t(text.size());
}

void TextWrapper::writeWords(const std::string& text)
{
    std::size_t start = 0;
    // The added blank counts towards the width, and two blanks in a row yield a piece that is just
    // a blank.
    for (std::size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', start)) {
        write(text.substr(start, blank - start) + " ");
        start = blank + 1;
    }
    write(text.substr(start) + " ");
}

} // namespace ZARV
