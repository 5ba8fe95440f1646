#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZARV {

// The rest of a seekable stream, read through a buffer that slides along
// it, so that entropy-coded data can be read from contiguous spans without
// the whole file in memory. Positions count from where the window opened.
// Reads past its end are handed to the source stream, which fails there
// exactly as it would have.
class SourceWindow : public RandomReadStream {
public:
    // Bytes a span holds at least, unless the window ends sooner.
    static constexpr std::uint64_t LOOKAHEAD = 64;

    // None when the source cannot tell its position and size.
    static std::unique_ptr<SourceWindow> open(ReadStream& source);
    // The `length` bytes of `source` from `origin`, which the caller knows it holds.
    SourceWindow(RandomReadStream& source, std::uint64_t origin, std::uint64_t length);

    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return position == length; }
    void seek(std::uint64_t to) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return length; }

    // The bytes from `at` (below size()) that are in memory, at least
    // LOOKAHEAD of them or all up to the end; start points at the first.
    std::uint64_t span(std::uint64_t at, const std::uint8_t*& start);
    std::uint8_t byte(std::uint64_t at)
    {
        const std::uint8_t* start;
        span(at, start);
        return *start;
    }
    // Leaves the source just after the bytes read through the window.
    void release();

private:
    RandomReadStream& source;
    const std::uint64_t origin, length;
    std::vector<std::uint8_t> bytes;
    // The window positions of bytes[0] and one past the last byte held.
    std::uint64_t first = 0, last = 0;
    std::uint64_t position = 0;
};

} // namespace ZARV
