/*
 * Writes an image as a PNG of three chunks: header, one piece of compressed pixel data, and end.
 * write first checks that format, depth, alignment and size can be expressed, then lays the rows
 * out in reverse order with a leading byte each, and compresses them. A single buffer carries the
 * content of each chunk in turn, and writeChunk frames it with length, type and checksum.
 */
#include "framework/migration/PNGExporter.h"

#include "framework/core/Exception.h"
#include "framework/migration/ImageMetadata.h"
#include "framework/migration/PNGChunk.h"
#include "framework/migration/Zlib.h"
#include "framework/stream/BufferStream.h"

#include <string>

namespace ZARV::Migration {

namespace {

bool bitDepthAllowed(uint8_t colorType, uint32_t bits) {
    // Only gray may go below 8 bits; the two colour types written here take 8 or 16.
    if (colorType == 0) {
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    }
    return bits == 8 || bits == 16;
}

uint8_t colorTypeOf(const ImageMetadata& image) {
    if (image.format != ImageMetadata::Format::INTENSITY && image.format != ImageMetadata::Format::RGBA) {
        throw SupportException(toText(image.format));
    }
    if (image.format == ImageMetadata::Format::INTENSITY && image.channels == 1) {
        return 0;
    }
    if (image.format == ImageMetadata::Format::RGBA && image.channels == 3) {
        return 2;
    }
    if (image.format == ImageMetadata::Format::RGBA && image.channels == 4) {
        return 6;
    }
    // Reached by a known format with the wrong channel count, such as RGBA with two channels.
    throw SupportException(toText(image.format) + " with " + std::to_string(image.channels) + " channels");
}

} // namespace

void PNGExporter::write(const Buffer& data, const Metadata& metadata) {
    WriteStream& stream = output();
    const ImageMetadata image(metadata);
    PNG::IHDR header;
    header.width = image.width;
    header.height = image.height;
    if (image.lineAlignment != 0) {
        throw SupportException("non-zero image line alignment");
    }
    if (image.pixelAlignment != 0) {
        throw SupportException("non-zero image pixel alignment");
    }
    header.colorType = colorTypeOf(image);
    // PNG knows these depths only; any other would write a file no reader accepts.
    if (!bitDepthAllowed(header.colorType, image.type.bits)) {
        throw SupportException("combination of bith depth and color type");
    }
    header.bitDepth = uint8_t(image.type.bits);

    // Sub-byte rows end in a partial byte, as PNG packs them.
    const uint64_t lineBits = uint64_t(image.width) * image.channels * image.type.bits;
    // Rounded up to whole bytes: ten 1-bit gray pixels take (10 + 7) / 8 = 2 bytes.
    const uint32_t lineBytes = uint32_t((lineBits + 7) / 8);
    if (lineBits > 0xFFFFFFFFull || uint64_t(lineBytes + 1) * image.height > 0xFFFFFFFFull) {
        throw SpaceException<uint64_t>(uint64_t(lineBytes + 1) * image.height, 0xFFFFFFFF);
    }
    // The size check above keeps this product and the larger one below within 32 bits.
    const uint8_t* pixels = data.constData(0, lineBytes * image.height);
    IncrementalBuffer filtered((lineBytes + 1) * image.height);
    // Testing before the decrement visits height - 1 down to 0 and ends properly on the unsigned
    // counter, also for a height of 0.
    for (uint32_t row = image.height; row-- > 0;) {
        filtered.append("", 1);
        filtered.append(pixels + row * lineBytes, lineBytes);
    }

    // Refusals above come before the first byte is written.
    stream.write(PNG::SIGNATURE, sizeof PNG::SIGNATURE);
    IncrementalBuffer content;
    BufferStream fields(content);
    {
        SwapEndianess writer(new Serializer(fields));
        header.serialize(writer);
    }
    writeChunk("IHDR", content);
    // The stream writes into the same buffer, so both are reset; otherwise the image data would
    // not start at the buffer's beginning.
    content.resize(0);
    fields.seek(0);
    PNG::writeZlib(filtered, fields);
    writeChunk("IDAT", content);
    content.resize(0);
    writeChunk("IEND", content);
}

void PNGExporter::writeChunk(const char* type, const Buffer& content) {
    WriteStream& stream = output();
    const uint8_t* typeBytes = reinterpret_cast<const uint8_t*>(type);
    uint32_t length = content.size();
    // The checksum covers type and content but not the length.
    uint32_t check = PNG::chunkCrc(crc, typeBytes, content.constData(), length);
    SwapEndianess bigEndian(new Serializer(stream));
    bigEndian(length);
    // The type is four characters in a fixed order, so it bypasses the big-endian writer that the
    // two numbers go through.
    stream.write(typeBytes, 4);
    stream.write(content.constData(), length);
    bigEndian(check);
}

} // namespace ZARV::Migration
