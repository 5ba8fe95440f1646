#pragma once

#include "framework/core/Newline.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ZARV {

// Reads a stream line by line; never looks ahead of the newline text. The
// last line need not end with one.
class TextReader {
public:
    explicit TextReader(ReadStream& stream) : stream(stream), newline("\n") {}

    void setNewline(std::uint32_t convention) { newline = newlineText(convention); }

    void readLine(std::string& line)
    {
        buffer.setSize(0);
        // Byte by byte, so nothing after the newline is taken from the stream. A
        // last line may end with the stream instead (editors often save it so).
        do
            *buffer.grow(1) = std::uint8_t(readByte(stream));
        while (!endsWithNewline() && !stream.atEnd());
        const std::uint32_t length = buffer.size() - (endsWithNewline() ? std::uint32_t(newline.size()) : 0);
        line.assign(reinterpret_cast<const char*>(buffer.constData()), length);
    }

private:
    bool endsWithNewline() const
    {
        return buffer.size() >= newline.size() &&
               std::memcmp(buffer.constData(buffer.size() - std::uint32_t(newline.size())), newline.data(),
                           newline.size()) == 0;
    }

    ReadStream& stream;
    std::string newline;
    IncrementalBuffer buffer;
};

} // namespace ZARV
