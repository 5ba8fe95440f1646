#include "framework/webp/Container.h"

#include "framework/core/ByteReader.h"
#include "framework/image/PictureLimit.h"
#include "framework/webp/Failure.h"
#include "framework/webp/LosslessDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Webp {

namespace {

constexpr std::size_t RIFF_HEADER = 12;
constexpr std::size_t CHUNK_HEADER = 8;
constexpr std::size_t READ_PIECE = 1 << 20;
constexpr std::size_t EXTENDED_HEADER = 10;
constexpr std::size_t FRAME_HEADER = 16;
constexpr std::size_t LOSSY_HEADER = 10;

// One chunk in place: its type, payload, and where the next one starts.
struct RawChunk {
    char type[5] = {};
    Container::Chunk payload;
    const std::uint8_t* next = nullptr;

    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The chunk at `at`; none when it does not fit before `end`.
bool chunkAt(const std::uint8_t* at, const std::uint8_t* end, RawChunk& chunk)
{
    if (std::size_t(end - at) < CHUNK_HEADER)
        return false;
    const std::uint32_t size = ByteReader(at, CHUNK_HEADER).u32(4);
    if (size > std::size_t(end - at) - CHUNK_HEADER)
        return false;
    std::memcpy(chunk.type, at, 4);
    chunk.payload = {at + CHUNK_HEADER, size};
    // The pad byte after an odd payload may be missing at the very end.
    chunk.next =
        at + CHUNK_HEADER + size + std::min<std::size_t>(size & 1, std::size_t(end - at) - CHUNK_HEADER - size);
    return true;
}

RawChunk requireChunkAt(const std::uint8_t* at, const std::uint8_t* end)
{
    RawChunk chunk;
    if (std::size_t(end - at) < CHUNK_HEADER)
        fail("chunk header cut short");
    if (!chunkAt(at, end, chunk))
        fail("chunk " + std::string(reinterpret_cast<const char*>(at), 4) + " larger than the file");
    return chunk;
}

} // namespace

bool looksLikeWebp(RandomReadStream& stream)
{
    std::uint8_t header[RIFF_HEADER];
    if (stream.size() < RIFF_HEADER)
        return false;
    stream.seek(0);
    stream.read(header, RIFF_HEADER);
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WEBP", 4) == 0;
}

std::vector<std::uint8_t> Container::readFile(ReadStream& stream)
{
    auto* random = dynamic_cast<RandomReadStream*>(&stream);
    auto available = [&](std::uint64_t count) { return !random || random->size() - random->tell() >= count; };
    std::vector<std::uint8_t> file(RIFF_HEADER);
    if (!available(RIFF_HEADER))
        fail("file too short for a RIFF header");
    stream.read(file.data(), RIFF_HEADER);
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WEBP", 4) != 0)
        fail("not a RIFF file of type WEBP");
    const std::uint32_t riffSize = ByteReader(file.data(), file.size()).u32(4);
    if (riffSize < 4 + CHUNK_HEADER)
        fail("RIFF size too small for a chunk");
    std::uint64_t remaining = riffSize - 4;
    if (!available(remaining))
        fail("file ends before the RIFF size");
    // What a stream of known size holds may be claimed at once.
    if (random)
        file.reserve(RIFF_HEADER + remaining);
    while (remaining > 0) {
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(remaining, READ_PIECE));
        if (stream.atEnd())
            fail("file ends before the RIFF size");
        const std::size_t at = file.size();
        file.resize(at + piece);
        stream.read(file.data() + at, piece);
        remaining -= piece;
    }
    return file;
}

Container::Container(const std::vector<std::uint8_t>& file)
{
    if (file.size() < RIFF_HEADER)
        fail("file too short for a RIFF header");
    const std::uint8_t* end = file.data() + file.size();
    const RawChunk first = requireChunkAt(file.data() + RIFF_HEADER, end);
    if (first.is("VP8 ") || first.is("VP8L")) {
        lossless = first.is("VP8L");
        bitstream = first.payload;
        readBitstreamSize(false);
    } else if (first.is("VP8X")) {
        readExtended(first.payload, first.next, end);
    } else {
        fail("first chunk " + std::string(first.type) + " is none of VP8, VP8L and VP8X");
    }
}

void Container::readExtended(const Chunk& header, const std::uint8_t* next, const std::uint8_t* end)
{
    if (header.size < EXTENDED_HEADER)
        fail("extended header cut short");
    const std::uint8_t flags = header.data[0];
    alphaFlag = (flags & 0x10) != 0;
    const bool animated = (flags & 0x02) != 0;
    const ByteReader canvas(header.data, header.size);
    canvasWidth = canvas.u24(4) + 1;
    canvasHeight = canvas.u24(7) + 1;
    Image::checkPictureSize(canvasWidth, canvasHeight);
    frameWidth = canvasWidth;
    frameHeight = canvasHeight;

    // Chunks up to the picture must be sound; one damaged after it only
    // ends the search for EXIF, as a reader that stops at the picture would
    // never see it.
    RawChunk frame;
    bool found = false;
    for (const std::uint8_t* at = next; at < end;) {
        RawChunk chunk;
        if (found) {
            if (!chunkAt(at, end, chunk))
                break;
        } else {
            chunk = requireChunkAt(at, end);
        }
        at = chunk.next;
        if (chunk.is("EXIF") && !exif)
            exif = chunk.payload;
        if (found)
            continue;
        if (animated && chunk.is("ANMF")) {
            frame = chunk;
            found = true;
        } else if (!animated && chunk.is("ALPH") && !alpha) {
            alpha = chunk.payload;
        } else if (!animated && (chunk.is("VP8 ") || chunk.is("VP8L"))) {
            lossless = chunk.is("VP8L");
            bitstream = chunk.payload;
            found = true;
        }
    }
    if (!found)
        fail(animated ? "animation without frames" : "no VP8 or VP8L chunk");
    if (animated) {
        const Chunk& f = frame.payload;
        if (f.size < FRAME_HEADER)
            fail("animation frame header cut short");
        const ByteReader place(f.data, f.size);
        frameX = 2 * place.u24(0);
        frameY = 2 * place.u24(3);
        frameWidth = place.u24(6) + 1;
        frameHeight = place.u24(9) + 1;
        if (std::uint64_t(frameX) + frameWidth > canvasWidth || std::uint64_t(frameY) + frameHeight > canvasHeight)
            fail("animation frame beyond the canvas");
        readFrameChunks(f.data + FRAME_HEADER, f.data + f.size);
    }
    readBitstreamSize(true);
}

void Container::readFrameChunks(const std::uint8_t* at, const std::uint8_t* end)
{
    while (at < end) {
        const RawChunk chunk = requireChunkAt(at, end);
        at = chunk.next;
        if (chunk.is("ALPH") && !alpha) {
            alpha = chunk.payload;
        } else if (chunk.is("VP8 ") || chunk.is("VP8L")) {
            lossless = chunk.is("VP8L");
            bitstream = chunk.payload;
            return;
        }
    }
    fail("animation frame without VP8 or VP8L chunk");
}

void Container::readBitstreamSize(bool extended)
{
    std::uint32_t width, height;
    if (lossless) {
        const LosslessDecoder::Header header = LosslessDecoder::readHeader(bitstream.data, bitstream.size);
        width = header.width;
        height = header.height;
    } else {
        // A key frame's tag, start code, then the 14-bit width and height.
        const std::uint8_t* d = bitstream.data;
        if (bitstream.size < LOSSY_HEADER)
            fail("lossy frame header cut short");
        if (d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A)
            fail("lossy frame start code missing");
        const ByteReader sizes(d, LOSSY_HEADER);
        width = sizes.u16(6) & 0x3FFF;
        height = sizes.u16(8) & 0x3FFF;
    }
    if (!extended) {
        canvasWidth = frameWidth = width;
        canvasHeight = frameHeight = height;
    } else if (width != frameWidth || height != frameHeight) {
        fail("bitstream of " + std::to_string(width) + " x " + std::to_string(height) + " pixels in a frame of " +
             std::to_string(frameWidth) + " x " + std::to_string(frameHeight));
    }
}

} // namespace ZARV::Webp
