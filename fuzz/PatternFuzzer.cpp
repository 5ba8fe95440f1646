#include "fuzz/FuzzTarget.h"

#include "bead/BeadPattern.h"
#include "bead/PatternFile.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/SizeMeasureWriteStream.h"

#include <iostream>

// The reader reports a row of the wrong length on the standard error stream;
// at the fuzzer's pace that would bury its own reports.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    return 0;
}

// Reads the bytes as a pattern file, then does with every layer what the
// commands do with a loaded pattern: walk its cells, take its bounds, and
// write it out again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::refuseCleanly([&] {
        const auto bytes = Fuzz::bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        Quilto::BeadPattern pattern;
        if (!Quilto::readPattern(stream, pattern))
            return;
        for (std::uint32_t i = 0; i < pattern.layerCount(); ++i) {
            pattern.layerBounds(i);
            for (auto cell = pattern.cursor(i); !cell.atEnd(); cell.next()) {
                cell.cellPosition();
                cell.symbol();
            }
        }
        ZARV::SizeMeasureWriteStream sink;
        Quilto::writePattern(pattern, sink);
    });
}
