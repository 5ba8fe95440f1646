#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>
#include <string>

namespace ZARV::NetPbm {

// The header of a PAM (P7) file: WIDTH, HEIGHT, DEPTH, MAXVAL and TUPLTYPE
// lines, each exactly once, comments and blank lines between them, up to
// ENDHDR. Only the tuple types of pictures are read, BLACKANDWHITE, GRAYSCALE
// and RGB and their _ALPHA forms, each with the depth it has.
struct PamHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t maxval = 0;
    std::string tupleType;
};

// Reads from just after the magic number and its whitespace to the byte
// after the line ENDHDR.
PamHeader readPamHeader(ReadStream& stream);

} // namespace ZARV::NetPbm
