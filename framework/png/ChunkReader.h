#pragma once

#include "framework/exif/Block.h"
#include "framework/png/Chunk.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Crc32.h"
#include "framework/stream/Stream.h"

#include <cstdint>

namespace ZARV::Png {

// What a PNG's chunks hold for decoding, found and checked in file order.
struct ChunkSummary {
    IHDR header;
    bool hasPalette = false;
    IncrementalBuffer palette;
    bool hasTransparency = false;
    IncrementalBuffer transparency;
    Exif::Block exif{nullptr, 0};
    // All image data chunks' bytes; from a stream that can seek they stay
    // in the file, from the first chunk that holds any (`firstImageData`,
    // `firstImageLength`), else they are collected in `imageData`.
    std::uint64_t imageBytes = 0;
    std::uint64_t firstImageData = 0;
    std::uint32_t firstImageLength = 0;
    IncrementalBuffer imageData;
};

// Walks a PNG from its signature to the end of the file, checking each
// chunk's CRC and the order the format requires of the critical chunks.
class ChunkReader {
public:
    ChunkReader(ReadStream& stream, Crc32& crc);

    ChunkSummary read();

private:
    // The chunk's data into `chunk`, or for image data into the summary;
    // false at the end chunk.
    bool readChunk(ChunkSummary& summary);
    void readData(const std::uint8_t type[4], std::uint32_t length, ChunkSummary& summary);
    void readImageData(std::uint32_t length, ChunkSummary& summary);
    void take(const std::uint8_t type[4], std::uint32_t length, ChunkSummary& summary);
    void checkOrder(const std::uint8_t type[4]);

    ReadStream& stream;
    // Set when image data chunks can be left in the file.
    RandomReadStream* const random;
    Crc32& crc;
    IncrementalBuffer chunk;
    std::uint32_t chunks = 0;
    bool inImageData = false;
    bool afterImageData = false;
};

} // namespace ZARV::Png
