/*
 * Maps a position in the joined image data to a place in the file by keeping the bounds of one
 * current chunk and walking the chunk lengths forward from it. Reads start wherever the file
 * stands, so nothing else may move the file between one call here and the next read.
 */
#include "framework/png/ImageDataStream.h"

#include "framework/core/ByteReader.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Png {

namespace {

// Length and type before a chunk's data, CRC after it.
constexpr std::uint64_t HEADER = 8;
constexpr std::uint64_t TRAILER = 4;

} // namespace

ImageDataStream::ImageDataStream(RandomReadStream& file, std::uint64_t first, std::uint32_t length, std::uint64_t total)
    : file(file), first(first), firstLength(length), total(total)
{
    restart();
}

void ImageDataStream::restart()
{
    chunkData = first;
    chunkLength = firstLength;
    chunkStart = 0;
    file.seek(first);
}

void ImageDataStream::nextChunk()
{
    const std::uint64_t start = chunkStart + chunkLength;
    std::uint64_t at = chunkData + chunkLength;
    // Each round takes 12 bytes: with data ending at file position 141, the CRC, length and type
    // fill 141 to 152, and the new data starts at 153.
    for (;;) {
        // The CRC of the chunk before, then the length and type of this one.
        std::uint8_t fields[TRAILER + HEADER];
        file.read(fields, sizeof fields);
        const std::uint8_t* header = fields + TRAILER;
        const std::uint32_t length = ByteReader(header, HEADER, ByteOrder::big).u32(0);
        at += TRAILER + HEADER;
        if (std::memcmp(header + 4, "IDAT", 4) == 0 && length > 0) {
            chunkData = at;
            chunkLength = length;
            chunkStart = start;
            return;
        }
        at += length;
        file.seek(at);
    }
}

void ImageDataStream::read(void* destination, std::uint64_t count)
{
    // As a buffer of the collected data would refuse it.
    if (count > total - position) {
        throw StreamException("Attempted to read over end of buffer. ");
    }
    auto* target = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        if (position == chunkStart + chunkLength) {
            nextChunk();
        }
        const std::uint64_t taken = std::min<std::uint64_t>(count, chunkStart + chunkLength - position);
        file.read(target, taken);
        target += taken;
        position += taken;
        count -= taken;
    }
}

void ImageDataStream::seek(std::uint64_t to)
{
    to = std::min(to, total);
    // Chunks can only be walked forward, so a target before the current one starts over from the
    // first.
    if (to < chunkStart) {
        restart();
    }
    // A target at the very end of a chunk stays there, so seeking to the total size looks for no
    // chunk after the last; read() moves on when more bytes are wanted.
    while (to > chunkStart + chunkLength) {
        file.seek(chunkData + chunkLength);
        nextChunk();
    }
    position = to;
    file.seek(chunkData + (to - chunkStart));
}

} // namespace ZARV::Png
