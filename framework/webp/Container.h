#pragma once

#include "framework/stream/Stream.h"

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

        explicit operator bool() const { return data != nullptr; }
    };

    // The file from its start: "RIFF", its size, "WEBP" and as many bytes
    // as the RIFF size says, read in pieces so that a lying size runs out of
    // stream before it can claim much memory. Bytes after it are not read.
    static std::vector<std::uint8_t> readFile(ReadStream& stream);

    // `file` as readFile returns it; it must outlive the container.
    explicit Container(const std::vector<std::uint8_t>& file);

    std::uint32_t canvasWidth = 0, canvasHeight = 0;
    // Whether the extended header announces alpha.
    bool alphaFlag = false;

    // The picture shown, placed on the canvas.
    std::uint32_t frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    // A lossy (VP8) or lossless (VP8L) bitstream; the alpha chunk belongs to a lossy one.
    bool lossless = false;
    Chunk bitstream, alpha;
    Chunk exif;

private:
    void readExtended(const Chunk& header, const std::uint8_t* next, const std::uint8_t* end);
    // The frame's bitstream among the chunks [at, end), with its alpha chunk.
    void readFrameChunks(const std::uint8_t* at, const std::uint8_t* end);
    // Checks the bitstream's own size against the frame's and the limit.
    void readBitstreamSize(bool extended);
};

// Whether a stream that starts with "RIFF" holds a WebP file: its form type,
// after the RIFF size, is "WEBP". Reads from the start; a short stream is no match.
bool looksLikeWebp(RandomReadStream& stream);

} // namespace ZARV::Webp
