/*
 * Finds the picture and the EXIF block in a RIFF file by walking chunk headers, without decoding
 * pixels. The constructor checks the RIFF header, then either takes a lone bitstream or follows an
 * extended header through its chunks to the still picture or the first animation frame. Each chunk
 * lookup is bounded by an end offset, and the next lookup starts where the previous chunk says it
 * ends. Lossy, alpha and EXIF payloads are copied into the container's own vectors, while a
 * lossless image stream is only located by offset. The last step compares the bitstream's own size
 * with the frame's, or adopts it where no extended header gave one.
 */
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
constexpr std::size_t LOSSLESS_HEADER = 5;

} // namespace

// Tests the length first, so that a short stream gives false before anything is read. The stream
// is left after the twelve header bytes, not where it was.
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
    std::vector<std::uint8_t> file(RIFF_HEADER);
    stream.read(file.data(), RIFF_HEADER);
    if (std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WEBP", 4) != 0)
        fail("not a RIFF file of type WEBP");
    // The RIFF size counts the four bytes of "WEBP", which are already read: a size of 100 leaves
    // 96 bytes to fetch, 108 in all. Taking the minimum keeps a size below 4 from wrapping round
    // to a huge count.
    std::uint64_t remaining = ByteReader(file.data(), file.size()).u32(4);
    remaining -= std::min<std::uint64_t>(remaining, 4);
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

void Container::readAt(std::uint64_t at, void* destination, std::size_t count)
{
    // Chunks that follow each other are read without a seek, which would
    // drop the stream's buffer: a file of many small chunks stays quick.
    if (at != position)
        stream.seek(at);
    stream.read(destination, count);
    // Holds only while nothing else moves the stream, so the container's reads must all go through
    // here.
    position = at + count;
}

bool Container::RawChunk::is(const char* name) const { return std::memcmp(type, name, 4) == 0; }

// Needs at <= end, as the differences are unsigned. The type is filled in even when the size does
// not fit, because requireChunkAt names it in its message.
bool Container::chunkAt(std::uint64_t at, std::uint64_t end, RawChunk& chunk)
{
    if (end - at < CHUNK_HEADER)
        return false;
    std::uint8_t header[CHUNK_HEADER];
    readAt(at, header, CHUNK_HEADER);
    std::memcpy(chunk.type, header, 4);
    const std::uint32_t size = ByteReader(header, CHUNK_HEADER).u32(4);
    if (size > end - at - CHUNK_HEADER)
        return false;
    chunk.at = at + CHUNK_HEADER;
    // With the payload at 20 and a size of 5, next is 26 if end is 26 or more, but 25 if end is
    // 25. So next never passes end, and a walk can loop on at < end.
    chunk.size = size;
    // The pad byte after an odd payload may be missing at the very end.
    chunk.next = chunk.at + size + std::min<std::uint64_t>(size & 1, end - chunk.at - size);
    return true;
}

Container::RawChunk Container::requireChunkAt(std::uint64_t at, std::uint64_t end)
{
    RawChunk chunk;
    // Tested ahead of chunkAt to tell the two faults apart: after this, false can only mean a size
    // that does not fit.
    if (end - at < CHUNK_HEADER)
        fail("chunk header cut short");
    if (!chunkAt(at, end, chunk))
        fail("chunk " + std::string(chunk.type, 4) + " larger than the file");
    return chunk;
}

// The result points into `bytes`, which must outlive it and not be resized meanwhile. It may be
// shorter than `most`, so callers that need a fixed header check the size.
Container::Chunk Container::keep(const RawChunk& chunk, std::vector<std::uint8_t>& bytes, std::uint64_t most)
{
    // The stream holds the chunk: its size was checked against the stream's.
    bytes.resize(std::size_t(std::min(chunk.size, most)));
    readAt(chunk.at, bytes.data(), bytes.size());
    return {bytes.data(), bytes.size(), true};
}

Container::Container(RandomReadStream& stream) : stream(stream)
{
    const std::uint64_t start = position = stream.tell();
    if (stream.size() - start < RIFF_HEADER)
        fail("file too short for a RIFF header");
    std::uint8_t header[RIFF_HEADER];
    readAt(start, header, RIFF_HEADER);
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0)
        fail("not a RIFF file of type WEBP");
    const std::uint32_t riffSize = ByteReader(header, RIFF_HEADER).u32(4);
    // Also keeps riffSize - 4 below from wrapping.
    if (riffSize < 4 + CHUNK_HEADER)
        fail("RIFF size too small for a chunk");
    if (stream.size() - start - RIFF_HEADER < riffSize - 4)
        fail("file ends before the RIFF size");
    // The RIFF size counts from byte 8 of the file: with start 0 and a size of 100, end is 108.
    // Bytes after that are ignored.
    const std::uint64_t end = start + CHUNK_HEADER + riffSize;
    const RawChunk first = requireChunkAt(start + RIFF_HEADER, end);
    if (first.is("VP8 ") || first.is("VP8L")) {
        takeBitstream(first);
        readBitstreamSize(false);
    } else if (first.is("VP8X")) {
        readExtended(first, end);
    } else {
        fail("first chunk " + std::string(first.type) + " is none of VP8, VP8L and VP8X");
    }
}

void Container::takeBitstream(const RawChunk& chunk)
{
    lossless = chunk.is("VP8L");
    if (!lossless) {
        bitstream = keep(chunk, bitstreamBytes);
        return;
    }
    const Chunk header = keep(chunk, bitstreamBytes, LOSSLESS_HEADER);
    // Fails on fewer than five bytes, so the subtraction for imageStreamSize cannot wrap. It has
    // to stay ahead of it.
    losslessHeader = LosslessDecoder::readHeader(header.data, header.size);
    imageStreamAt = chunk.at + LOSSLESS_HEADER;
    imageStreamSize = chunk.size - LOSSLESS_HEADER;
}

void Container::readExtended(const RawChunk& first, std::uint64_t end)
{
    std::vector<std::uint8_t> headerBytes;
    const Chunk header = keep(first, headerBytes, EXTENDED_HEADER);
    if (header.size < EXTENDED_HEADER)
        fail("extended header cut short");
    const std::uint8_t flags = header.data[0];
    alphaFlag = (flags & 0x10) != 0;
    const bool animated = (flags & 0x02) != 0;
    const ByteReader canvas(header.data, header.size);
    // Both sides are stored less one in 24 bits, so a stored 0 means 1 pixel and no side can be
    // zero.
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
    for (std::uint64_t at = first.next; at < end;) {
        RawChunk chunk;
        if (found) {
            if (!chunkAt(at, end, chunk))
                break;
        } else {
            chunk = requireChunkAt(at, end);
        }
        at = chunk.next;
        // Stands before the test of `found`, so that EXIF counts on either side of the picture;
        // the first one wins.
        if (chunk.is("EXIF") && !exif)
            exif = keep(chunk, exifBytes);
        if (found)
            continue;
        if (animated && chunk.is("ANMF")) {
            // Only the place of the frame is noted; its payload is read after the walk. Later
            // frames are passed over.
            frame = chunk;
            found = true;
        } else if (!animated && chunk.is("ALPH") && !alpha) {
            // Alpha counts only ahead of the bitstream, since the walk looks for nothing but EXIF
            // once that is found.
            alpha = keep(chunk, alphaBytes);
        } else if (!animated && (chunk.is("VP8 ") || chunk.is("VP8L"))) {
            takeBitstream(chunk);
            found = true;
        }
    }
    if (!found)
        fail(animated ? "animation without frames" : "no VP8 or VP8L chunk");
    if (animated) {
        std::vector<std::uint8_t> placeBytes;
        const Chunk f = keep(frame, placeBytes, FRAME_HEADER);
        if (f.size < FRAME_HEADER)
            fail("animation frame header cut short");
        const ByteReader place(f.data, f.size);
        // Offsets are stored halved, so a stored 5 puts the frame at column 10.
        frameX = 2 * place.u24(0);
        frameY = 2 * place.u24(3);
        frameWidth = place.u24(6) + 1;
        frameHeight = place.u24(9) + 1;
        if (std::uint64_t(frameX) + frameWidth > canvasWidth || std::uint64_t(frameY) + frameHeight > canvasHeight)
            fail("animation frame beyond the canvas");
        // The frame's own chunks follow its 16-byte header and are bounded by its payload, not by
        // the file.
        readFrameChunks(frame.at + FRAME_HEADER, frame.at + frame.size);
    }
    readBitstreamSize(true);
}

// Other chunks are skipped, and the walk stops at the first bitstream, so an ALPH chunk behind it
// is not seen.
void Container::readFrameChunks(std::uint64_t at, std::uint64_t end)
{
    while (at < end) {
        const RawChunk chunk = requireChunkAt(at, end);
        at = chunk.next;
        if (chunk.is("ALPH") && !alpha) {
            alpha = keep(chunk, alphaBytes);
        } else if (chunk.is("VP8 ") || chunk.is("VP8L")) {
            takeBitstream(chunk);
            return;
        }
    }
    fail("animation frame without VP8 or VP8L chunk");
}

void Container::readBitstreamSize(bool extended)
{
    std::uint32_t width, height;
    if (lossless) {
        width = losslessHeader.width;
        height = losslessHeader.height;
    } else {
        // A key frame's tag, start code, then the 14-bit width and height.
        const std::uint8_t* d = bitstream.data;
        if (bitstream.size < LOSSY_HEADER)
            fail("lossy frame header cut short");
        if (d[3] != 0x9D || d[4] != 0x01 || d[5] != 0x2A)
            fail("lossy frame start code missing");
        const ByteReader sizes(d, LOSSY_HEADER);
        // The top two bits of each field are not part of the size: 0x4140 gives 0x0140, a width of
        // 320.
        width = sizes.u16(6) & 0x3FFF;
        height = sizes.u16(8) & 0x3FFF;
    }
    if (!extended) {
        // Sizes of 14 bits give at most 16384 x 16384, which is 2^28 pixels, so this path stays
        // within the canvas limit without calling checkPictureSize.
        canvasWidth = frameWidth = width;
        canvasHeight = frameHeight = height;
    } else if (width != frameWidth || height != frameHeight) {
        // The importer copies frameWidth pixels out of each decoded lossy row, so it relies on the
        // two sizes being equal.
        fail("bitstream of " + std::to_string(width) + " x " + std::to_string(height) + " pixels in a frame of " +
             std::to_string(frameWidth) + " x " + std::to_string(frameHeight));
    }
}

} // namespace ZARV::Webp
