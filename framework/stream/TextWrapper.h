#pragma once

#include "framework/stream/TextWriter.h"

#include <cstdint>
#include <string>

namespace ZARV {

// Breaks text into lines of a fixed width, each continued line indented.
class TextWrapper {
public:
    TextWrapper(TextWriter& writer, std::string indent, std::uint32_t width, std::uint32_t column)
        : writer(writer), indent(std::move(indent)), width(width), column(column)
    {
    }

    // Places text as a whole, cutting it only when it cannot fit on any line.
    void write(const std::string& text);
    // Places every blank-separated word followed by one blank.
    void writeWords(const std::string& text);

    std::uint32_t currentColumn() const { return column; }

private:
    TextWriter& writer;
    std::string indent;
    std::uint32_t width;
    std::uint32_t column;
};

} // namespace ZARV
