#include "framework/png/Importer.h"

#include "framework/core/CodecFailure.h"
#include "framework/core/Exception.h"
#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"
#include "framework/png/Chunk.h"
#include "framework/png/ImageDataStream.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace ZARV::Png {

namespace {

// Chunk data arrives in pieces of this size, so that a lying length runs
// out of stream before it can demand a large allocation.
constexpr std::uint32_t READ_PIECE = 65536;
constexpr std::uint64_t LARGEST_BUFFER = 0xFFFFFFFF;

constexpr CodecFailure fail{"png"};

bool isType(const std::uint8_t type[4], const char* name) { return std::memcmp(type, name, 4) == 0; }

void readInto(ReadStream& stream, DynamicBuffer& target, std::uint32_t length)
{
    while (length > 0) {
        std::uint32_t piece = std::min(length, READ_PIECE);
        stream.read(target.grow(piece), piece);
        length -= piece;
    }
}

// Origin and step of an interlace pass, columns then rows.
struct Pass {
    std::uint32_t x, y, dx, dy;

    static std::uint32_t extent(std::uint32_t size, std::uint32_t origin, std::uint32_t step)
    {
        return size > origin ? (size - origin - 1) / step + 1 : 0;
    }
    std::uint32_t width(std::uint32_t size) const { return extent(size, x, dx); }
    std::uint32_t height(std::uint32_t size) const { return extent(size, y, dy); }
};

constexpr Pass WHOLE[1] = {{0, 0, 1, 1}};
constexpr Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Paeth's predictor by its three distances, written so that the choice is
// a selection rather than a branch.
inline int paeth(int left, int above, int upperLeft)
{
    const int toLeft = std::abs(above - upperLeft);
    const int toAbove = std::abs(left - upperLeft);
    const int toUpperLeft = std::abs(left + above - 2 * upperLeft);
    const int nearer = toAbove <= toUpperLeft ? above : upperLeft;
    return toLeft <= toAbove && toLeft <= toUpperLeft ? left : nearer;
}

void moveBytes(std::uint8_t* target, const std::uint8_t* source, std::uint32_t count)
{
    if (count > 0) {
        std::memmove(target, source, count);
    }
}

// Up adds whole blocks, each read before it is written: `line` may start
// just before `source`.
void unfilterUp(const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line, std::uint32_t count)
{
    constexpr std::uint32_t BLOCK = 32;
    std::uint32_t i = 0;
    for (; i + BLOCK <= count; i += BLOCK) {
        std::uint8_t sum[BLOCK];
        for (std::uint32_t k = 0; k < BLOCK; ++k) {
            sum[k] = std::uint8_t(source[i + k] + above[i + k]);
        }
        std::memcpy(line + i, sum, BLOCK);
    }
    for (; i < count; ++i) {
        line[i] = std::uint8_t(source[i] + above[i]);
    }
}

// Filters that predict from the pixel to the left, of as many bytes as
// channels C: unrolled over the channels, so that the left and upper-left
// pixels stay in registers and each byte waits only on the byte before it
// in its own channel. The first pixel's missing neighbours are zeros. A
// pixel is read whole before it is written.
template <class Predict, std::size_t... C>
void unfilterPixels(const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line, std::uint32_t count,
                    Predict predict, std::index_sequence<C...>)
{
    constexpr std::uint32_t B = sizeof...(C);
    int left[B] = {};
    int upperLeft[B] = {};
    for (std::uint32_t i = 0; i + B <= count; i += B) {
        const int filtered[B] = {source[i + C]...};
        const int up[B] = {above[i + C]...};
        ((left[C] = std::uint8_t(filtered[C] + predict(left[C], up[C], upperLeft[C])), upperLeft[C] = up[C]), ...);
        ((line[i + C] = std::uint8_t(left[C])), ...);
    }
}

template <class Predict>
void unfilterPixels(std::uint32_t pixelBytes, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                    std::uint32_t count, Predict predict)
{
    switch (pixelBytes) {
    case 1: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<1>());
    case 2: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<2>());
    case 3: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<3>());
    case 4: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<4>());
    case 6: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<6>());
    case 8: return unfilterPixels(source, above, line, count, predict, std::make_index_sequence<8>());
    default: throw SupportException("PNG pixels of " + std::to_string(pixelBytes) + " bytes");
    }
}

// One row of whole pixels; `above` is the previous row of the pass, zeros
// for its first. `line` may start before `source` in the same block, as
// long as it does not reach `above`.
void unfilterRow(std::uint8_t type, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                 std::uint32_t count, std::uint32_t pixelBytes)
{
    switch (type) {
    case 0: moveBytes(line, source, count); break;
    case 1: unfilterPixels(pixelBytes, source, above, line, count, [](int left, int, int) { return left; }); break;
    case 2: unfilterUp(source, above, line, count); break;
    case 3:
        unfilterPixels(pixelBytes, source, above, line, count, [](int left, int up, int) { return (left + up) / 2; });
        break;
    case 4:
        unfilterPixels(pixelBytes, source, above, line, count,
                       [](int left, int up, int upperLeft) { return paeth(left, up, upperLeft); });
        break;
    default: throw BoundException<unsigned char>(type, 5);
    }
}

std::uint32_t samplesOf(std::uint8_t colorType)
{
    switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: throw SupportException("PNG color type " + std::to_string(colorType));
    }
}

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
    if (bitDepth < 32 && length > (std::uint64_t(3) << bitDepth)) {
        fail("palette size larger than bit depth support");
    }
    if (length == 0) {
        fail("empty palette");
    }
}

// What a file pixel becomes in the buffer handed over.
class PixelFormat {
public:
    // Pictures with an alpha channel ignore a transparency chunk, which the
    // standard does not allow them, as they always have.
    PixelFormat(const IHDR& header, const Buffer& palette, const Buffer* transparency)
        : depth(header.bitDepth), samples(samplesOf(header.colorType)), indexed(header.colorType == 3),
          keyed(transparency != nullptr && header.colorType != 4 && header.colorType != 6),
          channels((indexed ? 3 : samples) + (keyed ? 1 : 0)), sampleBytes(depth == 16 ? 2 : 1)
    {
        if (indexed) {
            makeColors(palette, keyed ? transparency : nullptr);
        } else if (keyed) {
            readKey(*transparency);
        }
    }

    Image::ImageMetadata metadata(const IHDR& header) const
    {
        Image::ImageMetadata image;
        image.width = header.width;
        image.height = header.height;
        image.channels = channels;
        image.type = Image::Value(sampleBytes * 8, Image::Value::Unsigned, sampleBytes == 2);
        image.format = channels >= 3 ? Image::ImageMetadata::Format::RGBA : Image::ImageMetadata::Format::INTENSITY;
        return image;
    }

    std::uint32_t pixelBytes() const { return channels * sampleBytes; }
    // The distance to the byte a filter predicts from.
    std::uint32_t filterBytes() const { return std::max<std::uint32_t>(1, samples * depth / 8); }
    std::uint64_t lineBytes(std::uint64_t width) const { return (width * samples * depth + 7) / 8; }
    // Whether unfiltered rows already are the pixels handed over.
    bool copies() const { return !indexed && !keyed && depth >= 8; }

    // `count` pixels of an unfiltered row into `out`, packed.
    void convert(const std::uint8_t* row, std::uint32_t count, std::uint8_t* out) const
    {
        if (indexed) {
            const std::uint32_t size = pixelBytes();
            for (std::uint32_t i = 0; i < count; ++i, out += size) {
                const std::uint32_t index = sample(row, i);
                if (index >= entries) {
                    fail("palette index beyond the palette entries");
                }
                std::memcpy(out, colors.data() + index * size, size);
            }
        } else if (depth < 8) {
            const std::uint32_t scale = 255 / ((1u << depth) - 1);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t value = sample(row, i);
                *out++ = std::uint8_t(value * scale);
                if (keyed) {
                    *out++ = value == key[0] ? 0 : 255;
                }
            }
        } else {
            const std::uint32_t size = samples * sampleBytes;
            for (std::uint32_t i = 0; i < count; ++i, row += size) {
                std::memcpy(out, row, size);
                out += size;
                bool transparent = true;
                for (std::uint32_t s = 0; s < samples; ++s) {
                    const std::uint32_t value =
                        sampleBytes == 2 ? std::uint32_t(row[2 * s]) << 8 | row[2 * s + 1] : row[s];
                    transparent = transparent && value == key[s];
                }
                std::memset(out, transparent ? 0 : 0xFF, sampleBytes);
                out += sampleBytes;
            }
        }
    }

private:
    // Sub-byte samples fill their bytes from the most significant bit.
    std::uint32_t sample(const std::uint8_t* row, std::uint32_t i) const
    {
        if (depth == 8) {
            return row[i];
        }
        const std::uint32_t bit = i * depth;
        return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    }

    // Entries beyond the transparency list are opaque.
    void makeColors(const Buffer& palette, const Buffer* transparency)
    {
        entries = palette.size() / 3;
        if (transparency && transparency->size() > entries) {
            fail("transparency chunk larger than the palette");
        }
        const std::uint32_t size = pixelBytes();
        colors.assign(entries * size, 0xFF);
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::memcpy(colors.data() + i * size, palette.constData() + i * 3, 3);
            if (transparency && i < transparency->size()) {
                colors[i * size + 3] = transparency->constData()[i];
            }
        }
    }

    // Key samples are 16 bits each in the file, whatever the depth.
    void readKey(const Buffer& transparency)
    {
        if (transparency.size() != samples * 2) {
            fail("transparency chunk size missmatch");
        }
        for (std::uint32_t s = 0; s < samples; ++s) {
            key[s] = std::uint32_t(transparency.constData()[2 * s]) << 8 | transparency.constData()[2 * s + 1];
        }
    }

    const std::uint32_t depth;
    const std::uint32_t samples;
    const bool indexed;
    const bool keyed;
    const std::uint32_t channels;
    const std::uint32_t sampleBytes;
    std::uint32_t entries = 0;
    std::vector<std::uint8_t> colors;
    std::array<std::uint32_t, 3> key{};
};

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
    const std::vector<std::uint8_t> zeros(widest, 0);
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
                std::memcpy(target + (pass->x + std::uint64_t(i) * pass->dx) * pixelBytes,
                            pixels + std::uint64_t(i) * pixelBytes, pixelBytes);
            }
        }
    }
}

// Rows of a picture that is not interlaced, unfiltered as they come from
// the inflater, each straight into its place in the picture. What the
// rows hold wrong is kept until the data has passed its own checks, which
// come first, and then raised; bytes beyond the rows are only counted.
class RowSink : public Deflate::InflateSink {
public:
    // Unless `fill`, the rows are only counted: no room is claimed for a
    // picture the data cannot fill. With a taker, rows go to it, top first,
    // rather than into `out`.
    RowSink(const PixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint8_t* out, bool fill,
            Image::DataImporter::RowTaker* taker)
        : format(format), width(width), height(height), lineBytes(std::uint32_t(format.lineBytes(width))),
          outLine(std::uint64_t(width) * format.pixelBytes()), out(out), fill(fill), taker(taker)
    {
        // A picture without rows has nothing to unfilter, however wide.
        if (!fill || height == 0) {
            return;
        }
        filtered.resize(std::uint64_t(lineBytes) + 1);
        zeros.resize(lineBytes, 0);
        if (!format.copies() || taker) {
            rows[0].resize(lineBytes);
            rows[1].resize(lineBytes);
        }
        if (taker && !format.copies()) {
            converted.resize(outLine);
        }
    }

    void take(const std::uint8_t* bytes, std::uint32_t count) override
    {
        received += count;
        while (fill && count > 0 && row < height) {
            const std::uint32_t taken = std::min<std::uint32_t>(count, lineBytes + 1 - filling);
            std::memcpy(filtered.data() + filling, bytes, taken);
            bytes += taken;
            count -= taken;
            filling += taken;
            if (filling == lineBytes + 1) {
                finishRow();
                filling = 0;
                ++row;
            }
        }
    }

    std::uint64_t size() const { return received; }

    // Raises what a row held wrong.
    void check() const
    {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    void finishRow()
    {
        if (failure) {
            return;
        }
        try {
            std::uint8_t* target = taker ? nullptr : out + (height - 1 - std::uint64_t(row)) * outLine;
            if (format.copies() && !taker) {
                const std::uint8_t* above = row == 0 ? zeros.data() : target + outLine;
                unfilterRow(filtered[0], filtered.data() + 1, above, target, lineBytes, format.filterBytes());
                return;
            }
            std::uint8_t* line = rows[row & 1].data();
            unfilterRow(filtered[0], filtered.data() + 1, row == 0 ? zeros.data() : rows[(row + 1) & 1].data(), line,
                        lineBytes, format.filterBytes());
            if (!taker) {
                format.convert(line, width, target);
                return;
            }
            if (!format.copies()) {
                format.convert(line, width, converted.data());
                line = converted.data();
            }
            taker->take(line);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    const PixelFormat& format;
    const std::uint32_t width;
    const std::uint32_t height;
    const std::uint32_t lineBytes;
    const std::uint64_t outLine;
    std::uint8_t* const out;
    const bool fill;
    Image::DataImporter::RowTaker* const taker;
    // The row being filled, its filter byte first.
    std::vector<std::uint8_t> filtered;
    std::uint32_t filling = 0;
    std::uint32_t row = 0;
    std::vector<std::uint8_t> zeros;
    // The unfiltered rows before conversion, this one and the one above.
    std::vector<std::uint8_t> rows[2];
    // A row converted for the taker.
    std::vector<std::uint8_t> converted;
    std::uint64_t received = 0;
    std::exception_ptr failure;
};

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    ReadStream& stream = input();
    std::uint8_t signature[8];
    stream.read(signature, 8);
    if (std::memcmp(signature, SIGNATURE, 8) != 0) {
        fail("signature missmatch");
    }

    SwapEndianness bigEndian(new Deserializer(stream));
    IHDR header;
    IncrementalBuffer chunk;
    IncrementalBuffer collected;
    IncrementalBuffer palette;
    IncrementalBuffer transparency;
    // From a stream that can seek, image data chunks are read twice:
    // checked in the loop below and inflated from the file after it, so
    // that the compressed data is never held whole.
    auto* random = dynamic_cast<RandomReadStream*>(&stream);
    std::uint64_t imageBytes = 0;
    std::uint64_t firstImageData = 0;
    std::uint32_t firstImageLength = 0;
    bool hasHeader = false;
    bool hasPalette = false;
    bool hasTransparency = false;
    Exif::Block exif(nullptr, 0);
    for (;;) {
        if (stream.atEnd()) {
            fail("unexpected end of file");
        }
        std::uint32_t length = 0;
        bigEndian(length);
        std::uint8_t type[4];
        stream.read(type, 4);
        std::uint32_t computed = 0;
        if (isType(type, "IDAT") && random) {
            // Checked here and left in the file, which is read again while
            // inflating.
            const std::uint64_t at = random->tell();
            crc.reset(0xFFFFFFFF);
            crc.update(type, 4);
            for (std::uint32_t left = length; left > 0;) {
                const std::uint32_t piece = std::min(left, READ_PIECE);
                chunk.setSize(piece);
                stream.read(chunk.data(), piece);
                crc.update(chunk.constData(), piece);
                left -= piece;
            }
            computed = ~crc.value();
            if (imageBytes == 0 && length > 0) {
                firstImageData = at;
                firstImageLength = length;
            }
            imageBytes += length;
        } else {
            // Image data from a stream that cannot seek is collected in
            // place; other chunks are read on their own.
            DynamicBuffer& target = isType(type, "IDAT") ? static_cast<DynamicBuffer&>(collected) : chunk;
            if (&target == &chunk) {
                chunk.resize(0);
            }
            std::uint32_t start = target.size();
            readInto(stream, target, length);
            computed = chunkCrc(crc, type, target.constData(start), length);
            if (&target == &collected) {
                imageBytes += length;
            }
        }
        std::uint32_t stored = 0;
        bigEndian(stored);
        if (stored != computed) {
            fail("chunk crc missmatch");
        }

        if (isType(type, "IHDR")) {
            ConstBufferStream fields(chunk);
            SwapEndianness reader(new Deserializer(fields));
            header.serialize(reader);
            checkHeader(header);
            Image::checkPictureSize(header.width, header.height);
            hasHeader = true;
        } else if (isType(type, "PLTE")) {
            checkPalette(hasPalette, length, header.bitDepth);
            palette.assign(chunk);
            hasPalette = true;
        } else if (isType(type, "tRNS")) {
            if (hasTransparency) {
                fail("transparency chunk has already appeared");
            }
            transparency.assign(chunk);
            hasTransparency = true;
        } else if (isType(type, "eXIf")) {
            exif = Exif::Block(chunk.constData(), chunk.size());
        } else if (isType(type, "IEND")) {
            if (length != 0) {
                fail("end chunk is not empty");
            }
            if (!hasHeader) {
                fail("missing header chunk");
            }
            if (header.colorType == 3 && !hasPalette) {
                fail("missing palette indicated by header");
            }
            break;
        } else if (!isType(type, "IDAT") && !(type[0] & 0x20)) {
            fail("unsuppored critical chunk");
        }
    }

    const PixelFormat format(header, palette, hasTransparency ? &transparency : nullptr);
    metadata.assign(format.metadata(header));
    exif.describe(metadata);

    const Pass* passes = header.interlace ? ADAM7 : WHOLE;
    const std::uint32_t passCount = header.interlace ? 7 : 1;
    const std::uint64_t expected = filteredSize(format, passes, passCount, header.width, header.height);
    const std::uint64_t outputBytes = std::uint64_t(header.width) * header.height * format.pixelBytes();
    if (expected > LARGEST_BUFFER || outputBytes > LARGEST_BUFFER) {
        fail("image dimensions exceed the largest buffer");
    }
    if (imageBytes == 0) {
        fail("missing image data");
    }
    // The image data from the file where it stands, or as collected.
    auto inflate = [&](auto& output) {
        if (random) {
            const std::uint64_t end = random->tell();
            ImageDataStream source(*random, firstImageData, firstImageLength, imageBytes);
            Zlib::readZlib(inflater, source, std::uint32_t(expected), output);
            random->seek(end);
        } else {
            ConstBufferStream source(collected);
            Zlib::readZlib(inflater, source, std::uint32_t(expected), output);
            // Released before an interlaced picture is claimed.
            collected = IncrementalBuffer();
        }
    };
    const char* const sizeMissmatch =
        header.colorType == 3 ? "palette image data size missmatch" : "image data size missmatch";
    if (!header.interlace) {
        const bool fill = expected <= imageBytes * Zlib::LARGEST_EXPANSION;
        Image::DataImporter::RowTaker* const taker =
            fill && rowTaker && rowTaker->takesRows(metadata) ? rowTaker : nullptr;
        if (fill && !taker) {
            data.setSize(std::uint32_t(outputBytes));
        }
        RowSink rows(format, header.width, header.height, fill && !taker ? data.data() : nullptr, fill, taker);
        inflate(rows);
        if (rows.size() != expected) {
            fail(sizeMissmatch);
        }
        rows.check();
        return;
    }
    IncrementalBuffer inflated;
    inflate(inflated);
    if (inflated.size() != expected) {
        fail(sizeMissmatch);
    }
    data.setSize(std::uint32_t(outputBytes));
    decodePasses(inflated.constData(), format, passes, passCount, header.width, header.height, data.data());
}

} // namespace ZARV::Png
