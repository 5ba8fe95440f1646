#pragma once

#include "bead/BeadPattern.h"
#include "framework/stream/Stream.h"

#include <string>

namespace Quilto {

// A pattern file: its type's name, a blank line, then each layer's rows
// (hex rows with blanks between the cells, circle layers ring by ring), each
// layer ended by a blank line.

// False, with a message naming source and the line in problem (when given),
// when the file is no pattern or a row does not have the length its layer
// needs; the layers finished before it are kept.
bool readPattern(ZARV::ReadStream& stream, BeadPattern& pattern, const std::string& source = "pattern",
                 std::string* problem = nullptr);
// A pattern of no known type is refused with a SupportException.
void writePattern(const BeadPattern& pattern, ZARV::WriteStream& stream);

} // namespace Quilto
