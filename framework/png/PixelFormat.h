#pragma once

#include "framework/image/ImageMetadata.h"
#include "framework/png/Chunk.h"
#include "framework/stream/Buffer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ZARV::Png {

// What a file pixel becomes in the buffer handed over.
class PixelFormat {
public:
    // Pictures with an alpha channel ignore a transparency chunk, which the
    // standard does not allow them.
    PixelFormat(const IHDR& header, const Buffer& palette, const Buffer* transparency);

    Image::ImageMetadata metadata(const IHDR& header) const;

    std::uint32_t pixelBytes() const { return channels * sampleBytes; }
    // The distance to the byte a filter predicts from.
    std::uint32_t filterBytes() const { return std::max<std::uint32_t>(1, samples * depth / 8); }
    std::uint64_t lineBytes(std::uint64_t width) const { return (width * samples * depth + 7) / 8; }
    // Whether unfiltered rows already are the pixels handed over.
    bool copies() const { return !indexed && !keyed && depth >= 8; }

    // `count` pixels of an unfiltered row into `out`, packed.
    void convert(const std::uint8_t* row, std::uint32_t count, std::uint8_t* out) const;

private:
    std::uint32_t sample(const std::uint8_t* row, std::uint32_t i) const;
    void makeColors(const Buffer& palette, const Buffer* transparency);
    void readKey(const Buffer& transparency);

    const std::uint32_t depth;
    const std::uint32_t samples;
    const bool indexed;
    const bool keyed;
    const std::uint32_t channels;
    const std::uint32_t sampleBytes;
    std::uint32_t entries = 0;
    std::vector<std::uint8_t> colors;
    std::array<std::uint32_t, 3> key{};
};

} // namespace ZARV::Png
