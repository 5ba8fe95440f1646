/*
 * Offers chained text output in which operator<< forwards to the write overload picked by the
 * argument's type, so EndOfLine, Tab and Flush act as marks in the chain and not as numbers.
 */
#pragma once

#include "framework/core/Newline.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <string>

namespace ZARV {

enum Special : std::uint32_t { EndOfLine = 0, Tab = 1, Flush = 2 };

// Writes text and numbers (classic locale, default float format) to a stream.
class TextWriter {
public:
    // The stream is borrowed and must outlive the writer.
    explicit TextWriter(WriteStream& stream) : stream(stream), newline("\n") {}

    void setNewline(std::uint32_t convention);
    const std::string& newlineText() const { return newline; }

    TextWriter& write(const std::string& text);
    TextWriter& write(const char* text);
    TextWriter& write(char byte);
    TextWriter& write(std::int32_t number);
    TextWriter& write(std::uint32_t number);
    TextWriter& write(float number);
    TextWriter& write(Special special);

    template <class T>
    TextWriter& operator<<(const T& value)
    {
        return write(value);
    }

private:
    WriteStream& stream;
    std::string newline;
};

} // namespace ZARV
