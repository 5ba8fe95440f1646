#pragma once

#include "framework/core/Newline.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <string>

namespace ZARV {

// Reads a stream line by line; never looks ahead of the newline text. The
// last line need not end with one.
class TextReader {
public:
    explicit TextReader(ReadStream& stream) : stream(stream), newline("\n") {}

    void setNewline(std::uint32_t convention);
    void readLine(std::string& line);

private:
    bool endsWithNewline() const;

    ReadStream& stream;
    std::string newline;
    IncrementalBuffer buffer;
};

} // namespace ZARV
