#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>
#include <functional>

namespace Quilto {

// Reads another stream and tells how much of it was read, as the part of its
// size, each time another sixty-fourth is passed: bytes read, not the
// position, so that a reader that seeks about is told no step back.
class ProgressStream : public ZARV::RandomReadStream {
public:
    ProgressStream(ZARV::RandomReadStream& stream, std::function<void(double)> progress);
    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return stream.atEnd(); }
    void seek(std::uint64_t position) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return total; }

private:
    ZARV::RandomReadStream& stream;
    const std::function<void(double)> progress;
    const std::uint64_t total;
    std::uint64_t position = 0, consumed = 0, next = 0;
};

} // namespace Quilto
