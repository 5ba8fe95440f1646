/*
 * Reads a PNG from front to back, checks its structure and gathers what decoding needs, without
 * inflating any pixels. For each chunk, readChunk() checks the order by the type, reads the data
 * while computing the CRC, compares that with the stored one and only then lets take() interpret
 * the contents. Image data goes its own way: for a stream that can seek only its place is noted,
 * otherwise it is collected in memory. The order flags and the chunk count are never reset, so a
 * reader serves one file.
 */
#include "framework/png/ChunkReader.h"

#include "framework/core/Exception.h"
#include "framework/image/PictureLimit.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Png {

namespace {

// Chunk data arrives in pieces of this size, so that a lying length runs
// out of stream before it can demand a large allocation.
constexpr std::uint32_t READ_PIECE = 65536;
constexpr std::uint32_t HEADER_BYTES = 13;

// Chunk types have no terminating zero, so exactly four bytes are compared.
bool isType(const std::uint8_t type[4], const char* name) { return std::memcmp(type, name, 4) == 0; }

bool validDepth(std::uint8_t colorType, std::uint8_t depth)
{
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return true; // unknown colour types are refused once the file is read
    }
}

void checkHeader(const IHDR& header)
{
    if (header.compression != 0) {
        throw SupportException("PNG compression method " + std::to_string(header.compression));
    }
    if (header.filter != 0) {
        throw SupportException("PNG filter method " + std::to_string(header.filter));
    }
    if (header.interlace > 1) {
        throw SupportException("PNG interlace method " + std::to_string(header.interlace));
    }
    if (!validDepth(header.colorType, header.bitDepth)) {
        fail("bit depth " + std::to_string(header.bitDepth) + " with color type " + std::to_string(header.colorType));
    }
}

void checkPalette(bool seen, std::uint32_t length, std::uint8_t bitDepth)
{
    if (seen) {
        fail("palette chunk has already appeared");
    }
    if (length % 3 != 0) {
        fail("palette size not a multiple of 3");
    }
    // A depth of 4 allows 3 << 4 = 48 bytes, 16 colours. The first test keeps the shift in range,
    // as validDepth() lets any depth through for unknown colour types.
    if (bitDepth < 32 && length > (std::uint64_t(3) << bitDepth)) {
        fail("palette size larger than bit depth support");
    }
    if (length == 0) {
        fail("empty palette");
    }
}

} // namespace

// The cast gives null for a stream that cannot seek, and readImageData() then collects the data.
ChunkReader::ChunkReader(ReadStream& stream, Crc32& crc)
    : stream(stream), random(dynamic_cast<RandomReadStream*>(&stream)), crc(crc)
{
}

ChunkSummary ChunkReader::read()
{
    std::uint8_t signature[8];
    stream.read(signature, 8);
    if (std::memcmp(signature, SIGNATURE, 8) != 0) {
        fail("signature missmatch");
    }
    ChunkSummary summary;
    while (readChunk(summary)) {
    }
    if (!stream.atEnd()) {
        fail("end chunk must be the last chunk");
    }
    // Only colour type 3 depends on a palette; one found with another type is kept all the same.
    if (summary.header.colorType == 3 && !summary.hasPalette) {
        fail("missing palette indicated by header");
    }
    return summary;
}

bool ChunkReader::readChunk(ChunkSummary& summary)
{
    // IEND ends the loop in read(), so a stream that ends here was cut off before it.
    if (stream.atEnd()) {
        fail("unexpected end of file");
    }
    SwapEndianness bigEndian(new Deserializer(stream));
    std::uint32_t length = 0;
    bigEndian(length);
    std::uint8_t type[4];
    stream.read(type, 4);
    // Comes before the data, so that a misplaced chunk is refused without reading its contents.
    checkOrder(type);
    readData(type, length, summary);
    std::uint32_t stored = 0;
    bigEndian(stored);
    // readData() starts the CRC at all ones, and the format stores the complement of the result.
    if (stored != ~crc.value()) {
        fail("chunk crc missmatch");
    }
    take(type, length, summary);
    return !isType(type, "IEND");
}

// The critical chunks' order: the header first, one palette before the
// image data, the image data in one run.
void ChunkReader::checkOrder(const std::uint8_t type[4])
{
    const bool header = isType(type, "IHDR");
    // The count rises with each chunk: the first one sees 0 here, and a second header finds it
    // above 1 below.
    if (chunks++ == 0 && !header) {
        fail("header chunk must come first");
    }
    if (header && chunks > 1) {
        fail("header chunk has already appeared");
    }
    const bool imageData = isType(type, "IDAT");
    if (imageData && afterImageData) {
        fail("image data chunks must be consecutive");
    }
    if (isType(type, "PLTE") && (inImageData || afterImageData)) {
        fail("palette chunk must come before the image data");
    }
    // Up to here the flags describe the chunk before. With IDAT, tEXt, IDAT, the first sets
    // inImageData, tEXt turns that into afterImageData, and the second IDAT is refused.
    afterImageData = afterImageData || (inImageData && !imageData);
    inImageData = imageData;
}

// Leaves the CRC of the chunk in `crc`.
void ChunkReader::readData(const std::uint8_t type[4], std::uint32_t length, ChunkSummary& summary)
{
    crc.reset(0xFFFFFFFF);
    crc.update(type, 4);
    if (isType(type, "IDAT")) {
        readImageData(length, summary);
        return;
    }
    chunk.resize(0);
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t piece = std::min(left, READ_PIECE);
        stream.read(chunk.grow(piece), piece);
        left -= piece;
    }
    crc.update(chunk.constData(), length);
}

// From a stream that can seek, image data is checked here and left in the
// file, to be read again while inflating, so that the compressed data is
// never held whole.
void ChunkReader::readImageData(std::uint32_t length, ChunkSummary& summary)
{
    // Length and type are already read, so tell() gives the first data byte. Empty chunks are
    // passed over: with lengths 0, 8192 and 5000 the second is noted as the first, and imageBytes
    // ends at 13192.
    if (random && summary.imageBytes == 0 && length > 0) {
        summary.firstImageData = random->tell();
        summary.firstImageLength = length;
    }
    DynamicBuffer& target = random ? static_cast<DynamicBuffer&>(chunk) : summary.imageData;
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t piece = std::min(left, READ_PIECE);
        // The piece before is already in the CRC, so its space is used again and a long chunk
        // takes no more than one piece.
        if (random) {
            chunk.setSize(0);
        }
        std::uint8_t* bytes = target.grow(piece);
        stream.read(bytes, piece);
        crc.update(bytes, piece);
        left -= piece;
    }
    summary.imageBytes += length;
}

void ChunkReader::take(const std::uint8_t type[4], std::uint32_t length, ChunkSummary& summary)
{
    if (isType(type, "IHDR")) {
        // Checked before the fields are read, so that they do not run past the chunk.
        if (length != HEADER_BYTES) {
            fail("header chunk must be 13 bytes");
        }
        ConstBufferStream fields(chunk);
        SwapEndianness reader(new Deserializer(fields));
        summary.header.serialize(reader);
        checkHeader(summary.header);
        Image::checkPictureSize(summary.header.width, summary.header.height);
    } else if (isType(type, "PLTE")) {
        // The bit depth is known by now, as checkOrder() lets no chunk come before the header.
        checkPalette(summary.hasPalette, length, summary.header.bitDepth);
        summary.palette.assign(chunk);
        summary.hasPalette = true;
    } else if (isType(type, "tRNS")) {
        if (summary.hasTransparency) {
            fail("transparency chunk has already appeared");
        }
        summary.transparency.assign(chunk);
        summary.hasTransparency = true;
    } else if (isType(type, "eXIf")) {
        // A repeated eXIf chunk replaces the one before, whereas a second palette or transparency
        // chunk is an error.
        summary.exif = Exif::Block(chunk.constData(), chunk.size());
    } else if (isType(type, "IEND")) {
        if (length != 0) {
            fail("end chunk is not empty");
        }
    } else if (!isType(type, "IDAT") && !(type[0] & 0x20)) {
        // Bit 0x20 makes a letter lower case, which marks a chunk as optional. An unknown tEXt is
        // therefore skipped, while an unknown type with a capital first letter is refused.
        fail("unsuppored critical chunk");
    }
}

} // namespace ZARV::Png
