/*
 * Decodes a PNG by reading its chunks first, then checking the computed sizes before picture
 * memory is claimed, and only then inflating. A picture that is not interlaced goes through a
 * RowSink, which unfilters rows as they arrive and fills the buffer or feeds the row taker. An
 * interlaced one is inflated whole and then spread over the buffer by decodePasses(). Both ways
 * demand that the inflated size equals the one filteredSize() derives from the header.
 */
#include "framework/png/Importer.h"

#include "framework/png/ChunkReader.h"
#include "framework/png/ImageDataStream.h"
#include "framework/png/PixelFormat.h"
#include "framework/png/RowSink.h"
#include "framework/png/Unfilter.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"

#include <cstring>
#include <vector>

namespace ZARV::Png {

namespace {

// Buffer sizes are worked out in 64 bits and narrowed to 32 only after a comparison with this.
constexpr std::uint64_t LARGEST_BUFFER = 0xFFFFFFFF;

// Origin and step of an interlace pass, columns then rows.
struct Pass {
    std::uint32_t x, y, dx, dy;

    static std::uint32_t extent(std::uint32_t size, std::uint32_t origin, std::uint32_t step)
    {
        // Counts the positions origin, origin + step and so on below size: size 13, origin 4, step
        // 8 gives 8 / 8 + 1 = 2, columns 4 and 12. Without the guard the unsigned subtraction
        // would wrap for a size at or below the origin.
        return size > origin ? (size - origin - 1) / step + 1 : 0;
    }
    std::uint32_t width(std::uint32_t size) const { return extent(size, x, dx); }
    std::uint32_t height(std::uint32_t size) const { return extent(size, y, dy); }
};

constexpr Pass WHOLE[1] = {{0, 0, 1, 1}};
constexpr Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// An interlace pass without pixels has no rows, not even filter bytes; a
// picture that is not interlaced has its filter bytes even at width 0.
bool skipped(std::uint32_t passCount, const Pass& pass, std::uint32_t width, std::uint32_t height)
{
    return passCount > 1 && (pass.width(width) == 0 || pass.height(height) == 0);
}

// The inflated size of all passes, or more than LARGEST_BUFFER.
std::uint64_t filteredSize(const PixelFormat& format, const Pass* passes, std::uint32_t count, std::uint32_t width,
                           std::uint32_t height)
{
    std::uint64_t total = 0;
    for (const Pass* pass = passes; pass != passes + count; ++pass) {
        if (!skipped(count, *pass, width, height)) {
            // Each row carries one filter byte: a pass 5 pixels wide in 8-bit RGB takes 16 bytes a
            // row.
            total += std::uint64_t(pass->height(height)) * (format.lineBytes(pass->width(width)) + 1);
        }
        if (total > LARGEST_BUFFER) {
            break;
        }
    }
    return total;
}

// Unfilters pass after pass into two alternating rows and puts each pixel
// in its place, file row 0 at the last buffer row.
void decodePasses(const std::uint8_t* filtered, const PixelFormat& format, const Pass* passes, std::uint32_t count,
                  std::uint32_t width, std::uint32_t height, std::uint8_t* out)
{
    const bool interlaced = count > 1;
    const std::uint32_t pixelBytes = format.pixelBytes();
    const std::uint64_t outLine = std::uint64_t(width) * pixelBytes;
    const std::uint32_t widest = std::uint32_t(format.lineBytes(width));
    // Stands for the row above the first one of each pass, as prediction starts afresh there.
    const std::vector<std::uint8_t> zeros(widest, 0);
    // Two rows suffice since a filter looks back one row; no pass is wider than the picture, so
    // the full line length fits them all.
    std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(widest), std::vector<std::uint8_t>(widest)};
    std::vector<std::uint8_t> converted;
    if (interlaced && !format.copies()) {
        converted.resize(std::size_t(width) * pixelBytes);
    }
    for (const Pass* pass = passes; pass != passes + count; ++pass) {
        if (skipped(count, *pass, width, height)) {
            continue;
        }
        const std::uint32_t passWidth = pass->width(width);
        const std::uint32_t passHeight = pass->height(height);
        const std::uint32_t lineBytes = std::uint32_t(format.lineBytes(passWidth));
        const std::uint8_t* previous = zeros.data();
        for (std::uint32_t j = 0; j < passHeight; ++j, filtered += lineBytes + 1) {
            // In a picture 8 rows high, row 0 of the pass {0, 4, 4, 8} is file row 4 and lands in
            // buffer row 3.
            std::uint8_t* target = out + (height - 1 - (pass->y + std::uint64_t(j) * pass->dy)) * outLine;
            std::uint8_t* line = rows[j & 1].data();
            unfilterRow(filtered[0], filtered + 1, previous, line, lineBytes, format.filterBytes());
            previous = line;
            if (!interlaced) {
                format.convert(line, passWidth, target);
                continue;
            }
            const std::uint8_t* pixels = line;
            if (!format.copies()) {
                format.convert(line, passWidth, converted.data());
                pixels = converted.data();
            }
            for (std::uint32_t i = 0; i < passWidth; ++i) {
                // Pixel 1 of the pass {4, 0, 8, 8} goes to column 4 + 8 = 12, byte 36 of the row
                // at 3 bytes a pixel.
                std::memcpy(target + (pass->x + std::uint64_t(i) * pass->dx) * pixelBytes,
                            pixels + std::uint64_t(i) * pixelBytes, pixelBytes);
            }
        }
    }
}

// The image data from the file where it stands, or as collected.
template <class Output>
void inflate(Deflate::Inflater& inflater, ReadStream& stream, ChunkSummary& chunks, std::uint32_t expected,
             Output& output)
{
    auto* random = dynamic_cast<RandomReadStream*>(&stream);
    if (random) {
        // ImageDataStream moves the file about, so the place where the chunk reader left it is
        // kept and restored afterwards.
        const std::uint64_t end = random->tell();
        ImageDataStream source(*random, chunks.firstImageData, chunks.firstImageLength, chunks.imageBytes);
        Zlib::readZlib(inflater, source, expected, output);
        random->seek(end);
    } else {
        ConstBufferStream source(chunks.imageData);
        Zlib::readZlib(inflater, source, expected, output);
        // Released before an interlaced picture is claimed.
        chunks.imageData = IncrementalBuffer();
    }
}

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    ChunkSummary chunks = ChunkReader(input(), crc).read();
    const IHDR& header = chunks.header;
    const PixelFormat format(header, chunks.palette, chunks.hasTransparency ? &chunks.transparency : nullptr);
    // Assigned before inflating because the row taker is asked with this metadata whether it takes
    // the rows.
    metadata.assign(format.metadata(header));
    chunks.exif.describe(metadata);

    const Pass* passes = header.interlace ? ADAM7 : WHOLE;
    const std::uint32_t passCount = header.interlace ? 7 : 1;
    const std::uint64_t expected = filteredSize(format, passes, passCount, header.width, header.height);
    const std::uint64_t outputBytes = std::uint64_t(header.width) * header.height * format.pixelBytes();
    if (expected > LARGEST_BUFFER || outputBytes > LARGEST_BUFFER) {
        fail("image dimensions exceed the largest buffer");
    }
    if (chunks.imageBytes == 0) {
        fail("missing image data");
    }
    const char* const sizeMissmatch =
        header.colorType == 3 ? "palette image data size missmatch" : "image data size missmatch";
    if (!header.interlace) {
        // If even the largest expansion cannot reach the expected size, no picture memory is
        // claimed. The data is still inflated, so errors of its own come first, and the size check
        // below then fails.
        const bool fill = expected <= chunks.imageBytes * Zlib::LARGEST_EXPANSION;
        Image::DataImporter::RowTaker* const taker =
            fill && rowTaker && rowTaker->takesRows(metadata) ? rowTaker : nullptr;
        if (fill && !taker) {
            data.setSize(std::uint32_t(outputBytes));
        }
        RowSink rows(format, header.width, header.height, fill && !taker ? data.data() : nullptr, fill, taker);
        inflate(inflater, input(), chunks, std::uint32_t(expected), rows);
        // The size is compared before rows.check(), so a picture of the wrong length reports that
        // rather than a bad row in it.
        if (rows.size() != expected) {
            fail(sizeMissmatch);
        }
        rows.check();
        return;
    }
    // Neighbouring pixels come from different passes, so the whole data is inflated before a pixel
    // is placed, and the output is claimed only once the size is right.
    IncrementalBuffer inflated;
    inflate(inflater, input(), chunks, std::uint32_t(expected), inflated);
    if (inflated.size() != expected) {
        fail(sizeMissmatch);
    }
    data.setSize(std::uint32_t(outputBytes));
    decodePasses(inflated.constData(), format, passes, passCount, header.width, header.height, data.data());
}

} // namespace ZARV::Png
