#pragma once

#include "framework/stream/Stream.h"

#include <string>

namespace Quilto {

// The lines of a text file as editors save them: lines end with a line feed,
// optionally after carriage returns, or, in a file whose first line ends with
// a carriage return alone, with that. The last line may lack its end, and a
// UTF-8 byte-order mark before the first is skipped.
class LineReader {
public:
    explicit LineReader(ZARV::ReadStream& stream) : stream(stream) {}

    // False at the end of the stream. Trailing carriage returns are dropped.
    bool next(std::string& line);

private:
    // Decides the line ends at the first carriage return.
    bool endsWithCarriageReturn();

    ZARV::ReadStream& stream;
    // A byte read past a line's end, or -1.
    int ahead = -1;
    bool decided = false, carriageReturns = false, first = true;
};

} // namespace Quilto
