#pragma once

#include "framework/stream/Stream.h"

#include <cstdint>

namespace ZARV::Png {

// The data of a PNG file's image data chunks as one stream, read from the
// file where it stands: the chunks between, and the lengths, types and CRCs
// around the data, are stepped over. The chunks must have been read and
// checked before; this stream only follows their lengths.
class ImageDataStream : public RandomReadStream {
public:
    // `first` is the file position of the data of the first image data
    // chunk that holds any, of `length` bytes; `total` the data of all.
    ImageDataStream(RandomReadStream& file, std::uint64_t first, std::uint32_t length, std::uint64_t total);

    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return position == total; }
    void seek(std::uint64_t to) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return total; }

private:
    // To the first byte of the first chunk.
    void restart();
    // From the end of the current chunk's data, where the file stands, on
    // to the data of the next image data chunk that holds any.
    void nextChunk();

    RandomReadStream& file;
    const std::uint64_t first;
    const std::uint32_t firstLength;
    const std::uint64_t total;
    std::uint64_t position = 0;
    // The current chunk: its data's file position and length, and where in
    // this stream its data starts.
    std::uint64_t chunkData = 0;
    std::uint32_t chunkLength = 0;
    std::uint64_t chunkStart = 0;
};

} // namespace ZARV::Png
