/*
 * Reads a PNG into a buffer whose first row is the image's last. read checks the signature, then
 * takes chunks until the end chunk, verifying each checksum before using the content. Image data
 * from all its chunks is joined in one buffer and inflated only after the loop, when header and
 * palette are known. unfilterRows then restores the samples, straight into the output or, for
 * palette images, into an index buffer that is expanded to RGB.
 */
#include "framework/migration/PNGImporter.h"

#include "framework/core/Exception.h"
#include "framework/migration/Exif.h"
#include "framework/migration/ImageMetadata.h"
#include "framework/migration/PNGChunk.h"
#include "framework/migration/Zlib.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ZARV::Migration {

namespace {

// Chunk data arrives in pieces of this size, so that a lying length runs
// out of stream before it can demand a large allocation.
constexpr uint32_t READ_PIECE = 65536;
// Buffer sizes are 32-bit, so image sizes are computed in 64 bits and compared with this before
// they are narrowed.
constexpr uint64_t LARGEST_BUFFER = 0xFFFFFFFF;

[[noreturn]] void fail(const char* detail) { throw FormatException("png", detail); }

// The four type bytes have no terminator, so exactly four are compared.
bool isType(const uint8_t type[4], const char* name) { return std::memcmp(type, name, 4) == 0; }

void readInto(ReadStream& stream, DynamicBuffer& target, uint32_t length) {
    // A length of 150000 is read as 65536, 65536 and 18928 bytes, and a length of 0 reads nothing.
    while (length > 0) {
        uint32_t piece = std::min(length, READ_PIECE);
        stream.read(target.grow(piece), piece);
        length -= piece;
    }
}

uint32_t paeth(uint32_t left, uint32_t above, uint32_t upperLeft) {
    // Signed arithmetic is needed because the estimate can be negative. For left 10, above 20 and
    // upperLeft 12 it is 18, at distances 8, 2 and 6, so above is chosen.
    int estimate = int(left) + int(above) - int(upperLeft);
    int toLeft = std::abs(estimate - int(left));
    int toAbove = std::abs(estimate - int(above));
    int toUpperLeft = std::abs(estimate - int(upperLeft));
    // The order of the comparisons settles ties: left goes before above, and above before
    // upperLeft. Another order would restore different samples.
    if (toLeft <= toAbove && toLeft <= toUpperLeft) {
        return left;
    }
    return toAbove <= toUpperLeft ? above : upperLeft;
}

// Rows of `filtered` each start with their filter type; the first row goes
// to the last row of `target`.
void unfilterRows(const uint8_t* filtered, uint8_t* target, uint32_t height, uint32_t lineBytes,
                  uint32_t pixelBytes) {
    // Points at the restored row above in the image, which lies one line later in target. The
    // first row has none and predicts from zeros.
    const uint8_t* previous = nullptr;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* source = filtered + uint64_t(row) * (lineBytes + 1);
        uint8_t type = *source++;
        if (type >= 5) {
            throw BoundException<unsigned char>(type, 5);
        }
        uint8_t* line = target + uint64_t(height - 1 - row) * lineBytes;
        for (uint32_t i = 0; i < lineBytes; ++i) {
            // Neighbours are taken from the restored line, not from source, and lie one whole
            // pixel back, so each channel is predicted from itself.
            uint32_t left = i >= pixelBytes ? line[i - pixelBytes] : 0;
            uint32_t above = previous ? previous[i] : 0;
            uint32_t upperLeft = previous && i >= pixelBytes ? previous[i - pixelBytes] : 0;
            uint32_t predictor = 0;
            switch (type) {
            case 1: predictor = left; break;
            case 2: predictor = above; break;
            // The sum is formed in 32 bits, so 200 and 100 average to 150 instead of wrapping
            // first.
            case 3: predictor = (left + above) / 2; break;
            case 4: predictor = paeth(left, above, upperLeft); break;
            default: break;
            }
            // The addition is modulo 256: a stored 200 with predictor 100 gives 300, kept as 44.
            line[i] = uint8_t(source[i] + predictor);
        }
        previous = line;
    }
}

void checkHeader(const PNG::IHDR& header) {
    if (header.compression != 0) {
        throw SupportException("PNG compression method " + std::to_string(header.compression));
    }
    if (header.filter != 0) {
        throw SupportException("PNG filter method " + std::to_string(header.filter));
    }
    if (header.interlace != 0) {
        throw SupportException("PNG interlace method " + std::to_string(header.interlace));
    }
}

void checkPalette(bool seen, uint32_t length, uint8_t bitDepth) {
    if (seen) {
        fail("palette chunk has already appeared");
    }
    if (length % 3 != 0) {
        fail("palette size not a multiple of 3");
    }
    // At depth 4 up to 3 << 4 = 48 bytes pass, which is 16 entries of three. The test for 32 keeps
    // the shift within the 64-bit type.
    if (bitDepth < 32 && length > (uint64_t(3) << bitDepth)) {
        fail("palette size larger than bit depth support");
    }
    if (length == 0) {
        fail("empty palette");
    }
}

uint32_t channelsOf(uint8_t colorType) {
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    // Indices are expanded through the palette, so the delivered image has three channels although
    // the file stores one value per pixel.
    case 3: return 3;
    case 4: return 2;
    case 6: return 4;
    default: throw SupportException("PNG color type " + std::to_string(colorType));
    }
}

} // namespace

void PNGImporter::read(DynamicBuffer& data, Metadata& metadata) {
    ReadStream& stream = input();
    uint8_t signature[8];
    stream.read(signature, 8);
    if (std::memcmp(signature, PNG::SIGNATURE, 8) != 0) {
        fail("signature missmatch");
    }

    SwapEndianess bigEndian(new Deserializer(stream));
    PNG::IHDR header;
    IncrementalBuffer chunk;
    IncrementalBuffer collected;
    IncrementalBuffer palette;
    bool hasPalette = false;
    Exif exif(nullptr, 0);
    for (;;) {
        // Only the end chunk leaves the loop normally; a stream that stops before it is refused.
        if (stream.atEnd()) {
            fail("unexpected end of file");
        }
        uint32_t length = 0;
        bigEndian(length);
        uint8_t type[4];
        stream.read(type, 4);
        // Image data is collected in place; other chunks are read on their own.
        DynamicBuffer& target = isType(type, "IDAT") ? static_cast<DynamicBuffer&>(collected) : chunk;
        if (&target == &chunk) {
            chunk.resize(0);
        }
        // Image data may already be in the buffer from earlier chunks, so the checksum below must
        // start where this chunk does.
        uint32_t start = target.size();
        readInto(stream, target, length);
        uint32_t stored = 0;
        bigEndian(stored);
        if (stored != PNG::chunkCrc(crc, type, target.constData(start), length)) {
            fail("chunk crc missmatch");
        }

        if (isType(type, "IHDR")) {
            ConstBufferStream fields(chunk);
            SwapEndianess reader(new Deserializer(fields));
            header.serialize(reader);
            checkHeader(header);
        } else if (isType(type, "PLTE")) {
            checkPalette(hasPalette, length, header.bitDepth);
            palette.assign(chunk);
            hasPalette = true;
        } else if (isType(type, "eXIf")) {
            exif = Exif(chunk.constData(), chunk.size());
        } else if (isType(type, "IEND")) {
            if (length != 0) {
                fail("end chunk is not empty");
            }
            // Checked at the end chunk because only then is it certain that no palette will
            // follow.
            if (header.colorType == 3 && !hasPalette) {
                fail("missing palette indicated by header");
            }
            break;
        } else if (!isType(type, "IDAT") && !(type[0] & 0x20)) {
            // A clear bit 5, an upper-case first letter, marks a chunk that a reader must
            // understand. Unknown chunks with a lower-case one are skipped once their checksum has
            // matched.
            fail("unsuppored critical chunk");
        }
    }

    const uint32_t channels = channelsOf(header.colorType);
    const bool indexed = header.colorType == 3;
    // The buffer holds expanded 8-bit triples; wider indices would make the
    // metadata promise samples the buffer does not have.
    if (indexed && header.bitDepth > 8) {
        fail("palette indices wider than 8 bits");
    }
    const uint32_t bits = std::max<uint32_t>(header.bitDepth, 8);
    ImageMetadata image;
    image.width = header.width;
    image.height = header.height;
    image.channels = channels;
    image.type = Value(bits, Value::Unsigned, bits > 8);
    image.format = channels >= 3 ? ImageMetadata::Format::RGBA : ImageMetadata::Format::INTENSITY;
    metadata.assign(image);
    exif.describe(metadata);

    // The distance to the left neighbour when unfiltering: 16-bit RGBA gives 4 * 16 / 8 = 8, while
    // palette indices take one byte.
    const uint32_t pixelBytes = indexed ? 1 : channels * bits / 8;
    const uint64_t lineBytes = uint64_t(header.width) * pixelBytes;
    // Every row carries a filter byte. An RGB image of 100 by 50 pixels at 8 bits inflates to 50 *
    // 301 = 15050 bytes and delivers 15000.
    const uint64_t expected = uint64_t(header.height) * (lineBytes + 1);
    const uint64_t outputBytes = indexed ? uint64_t(header.width) * header.height * 3 : lineBytes * header.height;
    if (expected > LARGEST_BUFFER || outputBytes > LARGEST_BUFFER) {
        fail("image dimensions exceed the largest buffer");
    }
    IncrementalBuffer inflated;
    PNG::readZlib(inflater, collected, uint32_t(expected), inflated);
    // unfilterRows reads exactly this many bytes without checking, so a shorter result must not
    // get past here.
    if (inflated.size() != expected) {
        fail(indexed ? "palette image data size missmatch" : "image data size missmatch");
    }

    if (!indexed) {
        data.setSize(uint32_t(outputBytes));
        unfilterRows(inflated.constData(), data.data(), header.height, uint32_t(lineBytes), pixelBytes);
        return;
    }
    // Unfiltering already reverses the rows, so the indices can be expanded from front to back.
    IncrementalBuffer indices(uint32_t(lineBytes * header.height), uint32_t(lineBytes * header.height));
    unfilterRows(inflated.constData(), indices.data(), header.height, uint32_t(lineBytes), 1);
    data.setSize(uint32_t(outputBytes));
    uint8_t* pixel = data.data();
    for (uint32_t i = 0; i < indices.size(); ++i, pixel += 3) {
        uint32_t entry = indices.constData()[i] * 3u;
        // Palette sizes are multiples of 3, so an offset inside the palette has a full triple.
        // With 5 entries, index 5 gives offset 15, equal to the size, and is refused.
        if (entry >= palette.size()) {
            fail("palette index beyond the palette entries");
        }
        std::memcpy(pixel, palette.constData() + entry, 3);
    }
}

} // namespace ZARV::Migration
