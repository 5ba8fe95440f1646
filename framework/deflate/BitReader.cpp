/*
 * Fills the bit buffer from memory used in place, from pieces read ahead of a seekable stream, or
 * byte by byte from any other stream. The bytes from next to end have left the stream but are not
 * yet in hold, while remaining counts those a seekable stream still has to give. Reading ahead
 * moves the stream too far, so finish() must come last to set it back.
 */
#include "framework/deflate/BitReader.h"

#include "framework/stream/BufferStream.h"
#include "framework/stream/Stream.h"

#include <algorithm>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t PIECE_SIZE = 1 << 16;

} // namespace

BitReader::BitReader(ReadStream& stream, IncrementalBuffer& piece)
    : stream(stream), random(dynamic_cast<RandomReadStream*>(&stream)), piece(piece)
{
    // remaining stays 0 here, so nextPiece() gives false: refill() adds nothing and pullByte()
    // asks the stream for single bytes.
    if (!random) {
        return;
    }
    const std::uint64_t position = random->tell();
    const std::uint64_t size = random->size();
    if (auto* memory = dynamic_cast<ConstBufferStream*>(&stream); memory && position <= size) {
        // Bytes in memory are read where they are, as one piece; the stream
        // stands at its end until finish(), so that reading past it fails
        // as the stream fails.
        next = memory->source().constData() + position;
        end = memory->source().constData() + size;
        random->seek(size);
        return;
    }
    remaining = size > position ? size - position : 0;
}

bool BitReader::nextPiece()
{
    if (remaining == 0) {
        return false;
    }
    const std::uint32_t size = std::uint32_t(std::min<std::uint64_t>(remaining, PIECE_SIZE));
    piece.setSize(size);
    stream.read(piece.data(), size);
    remaining -= size;
    next = piece.constData();
    end = next + size;
    return true;
}

void BitReader::pullByte()
{
    std::uint8_t byte = 0;
    if (next == end && !nextPiece()) {
        // Past the end this fails as the stream does.
        stream.read(&byte, 1);
    } else {
        byte = *next++;
    }
    hold |= std::uint64_t(byte) << count;
    count += 8;
}

void BitReader::refillSlowly()
{
    // At 56 bits one more byte just fits in the 64.
    while (count <= 56 && (next != end || nextPiece())) {
        hold |= std::uint64_t(*next++) << count;
        count += 8;
    }
}

void BitReader::copyBytes(std::uint8_t* target, std::uint32_t length)
{
    // Bytes already in hold come before those at next, so they go out first.
    for (; length > 0 && count > 0; --length) {
        *target++ = std::uint8_t(hold);
        drop(8);
    }
    while (length > 0) {
        if (next == end && !nextPiece()) {
            stream.read(target, length);
            return;
        }
        const std::uint32_t taken = std::uint32_t(std::min<std::uint64_t>(length, std::uint64_t(end - next)));
        std::memcpy(target, next, taken);
        next += taken;
        target += taken;
        length -= taken;
    }
}

void BitReader::finish()
{
    if (random) {
        // Whole bytes left in hold count as unread: with 19 bits left, 2 bytes go back and the
        // other 3 bits belong to a byte already used.
        random->seek(random->tell() - std::uint64_t(end - next) - count / 8);
    }
}

} // namespace ZARV::Deflate
