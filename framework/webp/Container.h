#pragma once

#include "framework/stream/Stream.h"
#include "framework/webp/LosslessDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Webp {

// The RIFF layout of a WebP file, taken apart without decoding pixels: the
// canvas, the chunks of the picture shown (a still picture, or the first
// frame of an animation) and the EXIF chunk. Every size is checked against
// the file, and a canvas of more than 2^28 pixels is refused here.
class Container {
public:
    struct Chunk {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        // An empty chunk is there too.
        bool present = false;

        explicit operator bool() const { return present; }
    };

    // The file from a stream that cannot seek: "RIFF", its size, "WEBP" and
    // as many bytes as the RIFF size says, read in pieces so that a lying
    // size runs out of stream before it can claim much memory. Bytes after
    // it are not read.
    static std::vector<std::uint8_t> readFile(ReadStream& stream);

    // The file from the stream's position, which must hold all of its RIFF
    // size. Chunks are taken one header at a time and only the payloads of
    // the picture shown are read; a lossless image stream stays in the
    // stream, to be read as it decodes. The stream must outlive the container.
    explicit Container(RandomReadStream& stream);
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    std::uint32_t canvasWidth = 0, canvasHeight = 0;
    // Whether the extended header announces alpha.
    bool alphaFlag = false;

    // The picture shown, placed on the canvas.
    std::uint32_t frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    // A lossy (VP8) bitstream with its alpha chunk, or a lossless (VP8L) one.
    bool lossless = false;
    Chunk bitstream, alpha;
    LosslessDecoder::Header losslessHeader;
    // Where the lossless image stream, after its header, lies in the stream.
    std::uint64_t imageStreamAt = 0, imageStreamSize = 0;
    Chunk exif;

private:
    // A chunk's type and where its payload and the next chunk start.
    struct RawChunk {
        char type[5] = {};
        std::uint64_t at = 0, size = 0, next = 0;

        bool is(const char* name) const;
    };

    // The chunk at `at`; none when it does not fit before `end`.
    bool chunkAt(std::uint64_t at, std::uint64_t end, RawChunk& chunk);
    RawChunk requireChunkAt(std::uint64_t at, std::uint64_t end);
    // Reads the payload, at most `most` bytes of it, into `bytes`.
    Chunk keep(const RawChunk& chunk, std::vector<std::uint8_t>& bytes, std::uint64_t most = UINT64_MAX);
    void readExtended(const RawChunk& header, std::uint64_t end);
    // The frame's bitstream among the chunks [at, end), with its alpha chunk.
    void readFrameChunks(std::uint64_t at, std::uint64_t end);
    void takeBitstream(const RawChunk& chunk);
    // Checks the bitstream's own size against the frame's and the limit.
    void readBitstreamSize(bool extended);

    void readAt(std::uint64_t at, void* destination, std::size_t count);

    RandomReadStream& stream;
    // Where the stream is after the last read.
    std::uint64_t position = 0;
    std::vector<std::uint8_t> bitstreamBytes, alphaBytes, exifBytes;
};

// Whether a stream that starts with "RIFF" holds a WebP file: its form type,
// after the RIFF size, is "WEBP". Reads from the start; a short stream is no match.
bool looksLikeWebp(RandomReadStream& stream);

} // namespace ZARV::Webp
