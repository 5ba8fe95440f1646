#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZARV::Jpeg {

// The rest of a seekable stream held in memory, so that entropy-coded data
// can be read from one contiguous span. Reads past its end are handed to
// the source stream, which fails there exactly as it would have.
class SourceWindow : public RandomReadStream {
public:
    // None when the source cannot tell its position and size.
    static std::unique_ptr<SourceWindow> open(ReadStream& source);

    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return position == bytes.size(); }
    void seek(std::uint64_t to) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return bytes.size(); }

    const std::uint8_t* data() const { return bytes.data(); }
    // Leaves the source just after the bytes read through the window.
    void release();

private:
    SourceWindow(RandomReadStream& source, std::uint64_t origin, std::uint64_t length);

    RandomReadStream& source;
    std::uint64_t origin;
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
};

} // namespace ZARV::Jpeg
