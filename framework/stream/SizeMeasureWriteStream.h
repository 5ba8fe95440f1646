#pragma once

#include "framework/stream/Stream.h"

namespace ZARV {

// Learns how many bytes a record serializes to without storing them.
class SizeMeasureWriteStream : public WriteStream {
public:
    void write(const void*, std::uint64_t count) override { size += count; }
    std::uint64_t size = 0;
};

} // namespace ZARV
