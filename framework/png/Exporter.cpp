#include "framework/png/Exporter.h"

#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/png/Chunk.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ZARV::Png {

namespace {

bool bitDepthAllowed(std::uint8_t colorType, std::uint32_t bits)
{
    if (colorType == 0) {
        return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    }
    return bits == 8 || bits == 16;
}

std::uint8_t colorTypeOf(const Image::ImageMetadata& image)
{
    if (image.format != Image::ImageMetadata::Format::INTENSITY && image.format != Image::ImageMetadata::Format::RGBA) {
        throw SupportException(Image::toText(image.format));
    }
    if (image.format == Image::ImageMetadata::Format::INTENSITY && image.channels == 1) {
        return 0;
    }
    if (image.format == Image::ImageMetadata::Format::RGBA && image.channels == 3) {
        return 2;
    }
    if (image.format == Image::ImageMetadata::Format::RGBA && image.channels == 4) {
        return 6;
    }
    throw SupportException(Image::toText(image.format) + " with " + std::to_string(image.channels) + " channels");
}

std::uint8_t paeth(int left, int above, int corner)
{
    // Distances of left + above - corner from each of the three.
    const int toLeft = std::abs(above - corner);
    const int toAbove = std::abs(left - corner);
    const int toCorner = std::abs(left + above - 2 * corner);
    if (toLeft <= toAbove && toLeft <= toCorner) {
        return std::uint8_t(left);
    }
    return std::uint8_t(toAbove <= toCorner ? above : corner);
}

// The sum of the bytes' magnitudes, taken as signed; counting stops once
// it reaches `bound`.
std::uint64_t magnitudes(const std::uint8_t* bytes, std::uint32_t count, std::uint64_t bound)
{
    constexpr std::uint32_t STRETCH = 256;
    std::uint64_t sum = 0;
    for (std::uint32_t start = 0; start < count && sum < bound; start += STRETCH) {
        std::uint32_t part = 0;
        for (std::uint32_t i = start; i < std::min(count, start + STRETCH); ++i) {
            part += std::uint32_t(std::abs(int(std::int8_t(bytes[i]))));
        }
        sum += part;
    }
    return sum;
}

// Chooses for every row the filter whose output has the smallest sum of
// magnitudes, bytes taken as signed: small differences compress well.
// Sub-byte samples do not line up with bytes, so their rows stay unfiltered.
class RowFilter {
public:
    RowFilter(std::uint32_t lineBytes, std::uint32_t pixelBytes, bool adaptive)
        : lineBytes(lineBytes), pixelBytes(std::min(pixelBytes, lineBytes)), adaptive(adaptive), zeros(lineBytes)
    {
        for (std::uint8_t type = 0; type < TYPES; ++type) {
            rows[type].assign(lineBytes + 1, type);
        }
    }

    // The filter type byte and the filtered row; `above` is null for the
    // image's first row.
    const std::vector<std::uint8_t>& apply(const std::uint8_t* row, const std::uint8_t* above)
    {
        std::copy(row, row + lineBytes, rows[0].begin() + 1);
        if (!adaptive) {
            return rows[0];
        }
        const std::uint8_t* up = above ? above : zeros.data();
        std::uint8_t* sub = rows[1].data() + 1;
        std::uint8_t* vertical = rows[2].data() + 1;
        std::uint8_t* average = rows[3].data() + 1;
        std::uint8_t* predicted = rows[4].data() + 1;
        // The first pixel has nothing to its left.
        for (std::uint32_t i = 0; i < pixelBytes; ++i) {
            sub[i] = row[i];
            vertical[i] = predicted[i] = std::uint8_t(row[i] - up[i]);
            average[i] = std::uint8_t(row[i] - up[i] / 2);
        }
        for (std::uint32_t i = pixelBytes; i < lineBytes; ++i) {
            const std::uint8_t left = row[i - pixelBytes];
            sub[i] = std::uint8_t(row[i] - left);
            vertical[i] = std::uint8_t(row[i] - up[i]);
            average[i] = std::uint8_t(row[i] - (left + up[i]) / 2);
            predicted[i] = std::uint8_t(row[i] - paeth(left, up[i], up[i - pixelBytes]));
        }
        // Ties go to the simpler filter.
        std::uint32_t best = 0;
        std::uint64_t bestSum = magnitudes(rows[0].data() + 1, lineBytes, UINT64_MAX);
        for (std::uint32_t type = 1; type < TYPES; ++type) {
            const std::uint64_t sum = magnitudes(rows[type].data() + 1, lineBytes, bestSum);
            if (sum < bestSum) {
                best = type;
                bestSum = sum;
            }
        }
        return rows[best];
    }

private:
    static constexpr std::uint8_t TYPES = 5;

    std::uint32_t lineBytes;
    std::uint32_t pixelBytes;
    bool adaptive;
    std::vector<std::uint8_t> zeros;
    std::vector<std::uint8_t> rows[TYPES];
};

// Hands the compressed rows on as image data chunks of a bounded size, so
// that the compressed picture is never held whole.
class ImageDataChunks : public WriteStream {
public:
    explicit ImageDataChunks(Exporter& exporter) : exporter(exporter) {}

    void write(const void* source, std::uint64_t count) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        while (count > 0) {
            const std::uint32_t piece = std::uint32_t(std::min<std::uint64_t>(count, CHUNK_BYTES - pending.size()));
            std::copy(bytes, bytes + piece, pending.grow(piece));
            bytes += piece;
            count -= piece;
            if (pending.size() == CHUNK_BYTES) {
                flush();
            }
        }
    }

    // Writes what is pending as one chunk; nothing when nothing is.
    void flush() override
    {
        if (pending.size() == 0) {
            return;
        }
        exporter.writeChunk("IDAT", pending);
        pending.resize(0);
    }

private:
    // Pictures whose compressed rows fit one chunk keep their single chunk.
    static constexpr std::uint32_t CHUNK_BYTES = 1u << 20;

    Exporter& exporter;
    IncrementalBuffer pending;
};

} // namespace

namespace {

std::uint32_t lineBytesOf(const Image::ImageMetadata& image)
{
    // Sub-byte rows end in a partial byte, as PNG packs them.
    const std::uint64_t lineBits = std::uint64_t(image.width) * image.channels * image.type.bits;
    const std::uint32_t lineBytes = std::uint32_t((lineBits + 7) / 8);
    if (lineBits > 0xFFFFFFFFull || std::uint64_t(lineBytes + 1) * image.height > 0xFFFFFFFFull) {
        throw SpaceException<std::uint64_t>(std::uint64_t(lineBytes + 1) * image.height, 0xFFFFFFFF);
    }
    return lineBytes;
}

} // namespace

void Exporter::write(const Buffer& data, const Image::Metadata& metadata)
{
    writeRows(metadata, [&](std::uint32_t y) {
        const std::uint32_t lineBytes = lineBytesOf(Image::ImageMetadata(metadata));
        return data.constData(0, lineBytes * Image::ImageMetadata(metadata).height) + std::uint64_t(y) * lineBytes;
    });
}

void Exporter::writeRows(const Image::Metadata& metadata, const std::function<const std::uint8_t*(std::uint32_t)>& rows)
{
    WriteStream& stream = output();
    const Image::ImageMetadata image(metadata);
    IHDR header;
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
    header.bitDepth = std::uint8_t(image.type.bits);

    const std::uint32_t lineBytes = lineBytesOf(image);
    // The first row is asked for before anything is written, so that a source
    // that cannot give it refuses first.
    const std::uint8_t* const last = image.height > 0 ? rows(image.height - 1) : nullptr;

    // Refusals above come before the first byte is written.
    stream.write(SIGNATURE, sizeof SIGNATURE);
    IncrementalBuffer content;
    BufferStream fields(content);
    {
        SwapEndianness writer(new Serializer(fields));
        header.serialize(writer);
    }
    writeChunk("IHDR", content);
    content.resize(0);
    ImageDataChunks chunks(*this);
    Zlib::Writer zlib(chunks);
    RowFilter filter(lineBytes, std::max(1u, image.channels * image.type.bits / 8), image.type.bits >= 8);
    // The row written before, which the filters of the next one look at.
    std::vector<std::uint8_t> above(lineBytes);
    for (std::uint32_t row = image.height; row-- > 0;) {
        const std::uint8_t* pixels = row + 1 == image.height ? last : rows(row);
        zlib.write(filter.apply(pixels, row + 1 < image.height ? above.data() : nullptr).data(), lineBytes + 1);
        std::copy(pixels, pixels + lineBytes, above.begin());
    }
    zlib.finish();
    chunks.flush();
    writeChunk("IEND", content);
}

void Exporter::writeChunk(const char* type, const Buffer& content)
{
    WriteStream& stream = output();
    const std::uint8_t* typeBytes = reinterpret_cast<const std::uint8_t*>(type);
    std::uint32_t length = content.size();
    std::uint32_t check = chunkCrc(crc, typeBytes, content.constData(), length);
    SwapEndianness bigEndian(new Serializer(stream));
    bigEndian(length);
    stream.write(typeBytes, 4);
    stream.write(content.constData(), length);
    bigEndian(check);
}

} // namespace ZARV::Png
