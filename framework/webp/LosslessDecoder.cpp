#include "framework/webp/LosslessDecoder.h"

#include "framework/webp/Failure.h"
#include "framework/webp/LosslessBitReader.h"
#include "framework/webp/LosslessTransform.h"
#include "framework/webp/PrefixCode.h"

#include <algorithm>
#include <array>
#include <memory>

namespace ZARV::Webp {

namespace {

constexpr std::uint8_t SIGNATURE = 0x2F;
constexpr std::uint32_t LITERALS = 256;
constexpr std::uint32_t LENGTH_CODES = 24;
constexpr std::uint32_t DISTANCE_CODES = 40;
constexpr unsigned LARGEST_CACHE_BITS = 11;
constexpr std::uint32_t DISTANCE_MAP_SIZE = 120;
// The largest distance and length the prefix codes can give (symbols 39 and 23).
constexpr std::size_t LONGEST_DISTANCE = (std::size_t(1) << 20) - DISTANCE_MAP_SIZE;
constexpr std::size_t LONGEST_COPY = 4096;

// The 120 shortest distances as (column, row) offsets of the pixel copied from.
constexpr std::int8_t DISTANCE_MAP[DISTANCE_MAP_SIZE][2] = {
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1}, {2, 2}, {-2, 2},
    {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3}, {3, 2},  {-3, 2}, {0, 4}, {4, 0},
    {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3}, {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5}, {3, 4},
    {-3, 4}, {4, 3},  {-4, 3}, {5, 0},  {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2}, {-5, 2},
    {4, 4},  {-4, 4}, {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1}, {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6}, {6, 3}, {-6, 3},
    {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1}, {4, 6},  {-4, 6}, {6, 4}, {-6, 4},
    {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7}, {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5}, {-6, 5},
    {8, 0},  {4, 7},  {-4, 7}, {7, 4},  {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7}, {-5, 7},
    {7, 5},  {-7, 5}, {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6}, {8, 7},
};

// The five codes of one group: green, length or cache index; red; blue; alpha; distance.
struct CodeGroup {
    PrefixCode green, red, blue, alpha, distance;
};

// A table of recently decoded colours with one slot per hash value, where a newer colour replaces
// the one in its slot. `bits` must be at least 1, as a shift by 32 is undefined; entropyCoded
// admits 1 to 11. Slots start as 0, so an index never filled yields that.
class ColorCache {
public:
    explicit ColorCache(unsigned bits) : shift(32 - bits), colors(std::size_t(1) << bits, 0) {}

    // The product wraps at 32 bits and its top bits choose the slot: with 4 cache bits the colour
    // 1 gives 0x1E35A7BD >> 28, slot 1.
    void insert(std::uint32_t argb) { colors[(0x1E35A7BDu * argb) >> shift] = argb; }
    std::uint32_t operator[](std::uint32_t index) const { return colors[index]; }

private:
    unsigned shift;
    std::vector<std::uint32_t> colors;
};

// A length or distance: the prefix symbol, then extra bits.
inline std::uint32_t prefixValue(LosslessBitReader& bits, std::uint32_t symbol)
{
    if (symbol < 4)
        return symbol + 1;
    // Symbol 5 has one extra bit and offset 3 << 1 = 6, so it stands for 7 or 8. Results start at
    // 1; the last length symbol, 23, reaches 4096.
    const unsigned extra = (symbol - 2) >> 1;
    const std::uint32_t offset = (2 + (symbol & 1)) << extra;
    return offset + bits.read(extra) + 1;
}

// Turns a distance code into a count of pixels back in scan order. Codes above 120 are the
// distance plus 120, so 121 means the previous pixel. The code must not be 0, which prefixValue
// ensures by starting at 1.
inline std::uint64_t distanceFor(std::uint32_t code, std::uint32_t width)
{
    if (code > DISTANCE_MAP_SIZE)
        return code - DISTANCE_MAP_SIZE;
    const std::int64_t distance =
        DISTANCE_MAP[code - 1][0] + std::int64_t(DISTANCE_MAP[code - 1][1]) * std::int64_t(width);
    // An offset to the right in the row above can come to nothing in a narrow image: code 4, (-1,
    // 1), at width 1 gives 0 and is raised to 1.
    return distance < 1 ? 1 : std::uint64_t(distance);
}

// The pixels of an image as they are decoded: all of them, or where rows
// are taken, a window of what the farthest reference reaches in a buffer a
// quarter larger (at least 16 rows) that slides when full: copying the
// window four times per window of pixels costs little.
class PixelWindow {
public:
    PixelWindow(std::vector<std::uint32_t>& pixels, std::uint32_t width, std::size_t total,
                const LosslessDecoder::Rows* rows)
        : pixels(pixels), width(width), rows(rows), reach(std::max(LONGEST_DISTANCE, 7 * std::size_t(width) + 8))
    {
        const std::size_t slack = std::max(reach / 4, 16 * std::size_t(width)) + LONGEST_COPY;
        pixels.resize(rows ? std::min(total, reach + slack) : total);
    }

    // Where pixel `at` goes, with room for `count` from there on.
    std::uint32_t* room(std::size_t at, std::size_t count)
    {
        if (at + count > base + pixels.size()) {
            const std::size_t from = at - std::min(at, reach);
            std::copy(pixels.begin() + std::ptrdiff_t(from - base), pixels.begin() + std::ptrdiff_t(at - base),
                      pixels.begin());
            base = from;
        }
        return pixels.data() + (at - base);
    }
    // Hands on the rows that the pixels before `at` complete.
    void handOn(std::size_t at)
    {
        for (; rows && (handed + 1) * width <= at; ++handed)
            (*rows)(pixels.data() + (handed * width - base));
    }

private:
    std::vector<std::uint32_t>& pixels;
    const std::size_t width;
    const LosslessDecoder::Rows* const rows;
    const std::size_t reach;
    // The pixel index of pixels[0], and the rows handed on.
    std::size_t base = 0, handed = 0;
};

class ImageReader {
public:
    explicit ImageReader(LosslessBitReader& bits) : bits(bits) {}

    // The transforms, then the rows of the main image, transforms undone.
    void imageStream(std::uint32_t width, std::uint32_t height, const LosslessDecoder::Rows& rows);

private:
    // An image coded by prefix codes alone; only the main image may use meta codes.
    std::vector<std::uint32_t> entropyCoded(std::uint32_t width, std::uint32_t height, bool main);
    LosslessTransform transform(std::uint32_t type, std::uint32_t width, std::uint32_t height);
    void readGroup(CodeGroup& group, std::uint32_t greenAlphabet);
    // The pixels into `pixels`: all of them, or where `rows` takes them,
    // a sliding window of them, each row handed on once complete.
    void decodePixels(std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
                      const std::vector<CodeGroup>& groups, const std::vector<std::uint32_t>& meta, unsigned metaBits,
                      ColorCache* cache, const LosslessDecoder::Rows* rows);
    // The codes of an entropy-coded image, then its pixels as decodePixels gives them.
    void entropyCoded(std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
                      const LosslessDecoder::Rows* rows);

    LosslessBitReader& bits;
};

// Undoes the transforms row by row, the last one first, each in a buffer of
// its own that keeps the row before it for the predictor.
class RowInverter {
public:
    explicit RowInverter(const std::vector<LosslessTransform>& transforms) : transforms(transforms)
    {
        for (const LosslessTransform& t : transforms)
            buffers.emplace_back(2 * std::size_t(t.width));
    }

    const std::uint32_t* invert(std::uint32_t y, const std::uint32_t* coded)
    {
        const std::uint32_t* row = coded;
        for (std::size_t i = transforms.size(); i-- > 0;) {
            const LosslessTransform& t = transforms[i];
            std::uint32_t* current = buffers[i].data() + t.width;
            std::copy(row, row + t.codedWidth(), current);
            t.invertRow(y, current);
            if (t.type == LosslessTransform::PREDICTOR)
                std::copy(current, current + t.width, buffers[i].data());
            row = current;
        }
        return row;
    }

private:
    const std::vector<LosslessTransform>& transforms;
    std::vector<std::vector<std::uint32_t>> buffers;
};

void ImageReader::imageStream(std::uint32_t width, std::uint32_t height, const LosslessDecoder::Rows& rows)
{
    std::vector<LosslessTransform> transforms;
    bool seen[4] = {};
    std::uint32_t codedWidth = width;
    while (bits.read(1)) {
        const std::uint32_t type = bits.read(2);
        if (seen[type])
            bits.refuse("transform used twice");
        seen[type] = true;
        transforms.push_back(transform(type, codedWidth, height));
        codedWidth = transforms.back().codedWidth();
    }
    RowInverter inverter(transforms);
    std::uint32_t y = 0;
    const LosslessDecoder::Rows coded = [&](const std::uint32_t* row) { rows(inverter.invert(y++, row)); };
    std::vector<std::uint32_t> window;
    entropyCoded(window, codedWidth, height, &coded);
}

LosslessTransform ImageReader::transform(std::uint32_t type, std::uint32_t width, std::uint32_t height)
{
    LosslessTransform t;
    t.type = LosslessTransform::Type(type);
    t.width = width;
    t.height = height;
    switch (t.type) {
    case LosslessTransform::PREDICTOR:
    case LosslessTransform::CROSS_COLOR:
        t.bits = bits.read(3) + 2;
        entropyCoded(t.data, blocks(width, t.bits), blocks(height, t.bits), nullptr);
        break;
    case LosslessTransform::SUBTRACT_GREEN: break;
    case LosslessTransform::COLOR_INDEXING: {
        const std::uint32_t colors = bits.read(8) + 1;
        t.bits = colors > 16 ? 0 : colors > 4 ? 1 : colors > 2 ? 2 : 3;
        entropyCoded(t.data, colors, 1, nullptr);
        // Each entry is stored as its difference from the one before.
        for (std::uint32_t i = 1; i < colors; ++i) {
            const std::uint32_t a = t.data[i - 1], b = t.data[i];
            t.data[i] = (((a & 0xFF00FF00u) + (b & 0xFF00FF00u)) & 0xFF00FF00u) |
                        (((a & 0x00FF00FFu) + (b & 0x00FF00FFu)) & 0x00FF00FFu);
        }
        break;
    }
    }
    return t;
}

void ImageReader::readGroup(CodeGroup& group, std::uint32_t greenAlphabet)
{
    group.green.read(bits, greenAlphabet);
    group.red.read(bits, LITERALS);
    group.blue.read(bits, LITERALS);
    group.alpha.read(bits, LITERALS);
    group.distance.read(bits, DISTANCE_CODES);
}

void ImageReader::entropyCoded(std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
                               const LosslessDecoder::Rows* rows)
{
    // Only the main image, whose rows are taken, may use meta codes.
    const bool main = rows != nullptr;
    std::unique_ptr<ColorCache> cache;
    std::uint32_t cacheSize = 0;
    if (bits.read(1)) {
        const unsigned cacheBits = bits.read(4);
        if (cacheBits < 1 || cacheBits > LARGEST_CACHE_BITS)
            bits.refuse("colour cache size out of range");
        cache = std::make_unique<ColorCache>(cacheBits);
        cacheSize = 1u << cacheBits;
    }
    std::vector<std::uint32_t> meta;
    unsigned metaBits = 0;
    std::uint32_t groupCount = 1;
    if (main && bits.read(1)) {
        metaBits = bits.read(3) + 2;
        entropyCoded(meta, blocks(width, metaBits), blocks(height, metaBits), nullptr);
        for (std::uint32_t& m : meta) {
            m = m >> 8 & 0xFFFF;
            groupCount = std::max(groupCount, m + 1);
        }
    }
    std::vector<CodeGroup> groups(groupCount);
    for (CodeGroup& group : groups)
        readGroup(group, LITERALS + LENGTH_CODES + cacheSize);
    decodePixels(pixels, width, height, groups, meta, metaBits, cache.get(), rows);
}

void ImageReader::decodePixels(std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height,
                               const std::vector<CodeGroup>& groups, const std::vector<std::uint32_t>& meta,
                               unsigned metaBits, ColorCache* cache, const LosslessDecoder::Rows* rows)
{
    const std::size_t total = std::size_t(width) * height;
    PixelWindow window(pixels, width, total, rows);
    const std::uint32_t metaWidth = blocks(width, metaBits);
    // Without meta codes the group is looked up only at the start of a row.
    const std::uint32_t groupMask = meta.empty() ? ~0u : (1u << metaBits) - 1;
    std::size_t at = 0;
    std::uint32_t x = 0, y = 0;
    const CodeGroup* group = &groups[0];
    auto groupHere = [&] {
        return meta.empty() ? &groups[0] : &groups[meta[std::size_t(y >> metaBits) * metaWidth + (x >> metaBits)]];
    };
    while (at < total) {
        if ((x & groupMask) == 0)
            group = groupHere();
        bits.fill();
        const std::uint32_t symbol = group->green.decodeFilled(bits);
        if (symbol < LITERALS || symbol >= LITERALS + LENGTH_CODES) {
            std::uint32_t argb;
            if (symbol < LITERALS) {
                const std::uint32_t red = group->red.decodeFilled(bits);
                bits.fill();
                const std::uint32_t blue = group->blue.decodeFilled(bits);
                const std::uint32_t alpha = group->alpha.decodeFilled(bits);
                argb = alpha << 24 | red << 16 | symbol << 8 | blue;
            } else {
                // The alphabet holds cache symbols only where there is a cache.
                argb = (*cache)[symbol - LITERALS - LENGTH_CODES];
            }
            *window.room(at++, 1) = argb;
            if (cache)
                cache->insert(argb);
            if (++x == width) {
                x = 0;
                ++y;
                bits.check();
                window.handOn(at);
            }
            continue;
        }
        const std::uint32_t length = prefixValue(bits, symbol - LITERALS);
        const std::uint64_t distance = distanceFor(prefixValue(bits, group->distance.decode(bits)), width);
        if (distance > at)
            bits.refuse("backward reference before the first pixel");
        if (length > total - at)
            bits.refuse("backward reference beyond the last pixel");
        std::uint32_t* to = window.room(at, length);
        const std::uint32_t* from = to - distance;
        for (std::uint32_t i = 0; i < length; ++i)
            to[i] = from[i];
        if (cache)
            for (std::uint32_t i = 0; i < length; ++i)
                cache->insert(to[i]);
        at += length;
        x += length;
        if (x >= width) {
            y += x / width;
            x %= width;
        }
        bits.check();
        window.handOn(at);
        // A copy may end inside a block, or at the very last pixel.
        if (at < total)
            group = groupHere();
    }
    bits.check();
}

} // namespace

LosslessDecoder::Header LosslessDecoder::readHeader(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        fail("lossless header cut short");
    if (data[0] != SIGNATURE)
        fail("lossless signature missing");
    // The four bytes hold exactly the 14 + 14 + 1 + 3 bits read below, so this reader cannot run
    // past its data and needs no check().
    LosslessBitReader bits(data + 1, 4);
    Header header;
    header.width = bits.read(14) + 1;
    header.height = bits.read(14) + 1;
    header.alpha = bits.read(1) != 0;
    if (bits.read(3) != 0)
        fail("lossless version other than 0");
    return header;
}

void LosslessDecoder::decodeStream(LosslessBitReader& bits, std::uint32_t width, std::uint32_t height, const Rows& rows)
{
    ImageReader(bits).imageStream(width, height, rows);
}

void LosslessDecoder::decodeStream(const std::uint8_t* data, std::size_t size, std::uint32_t width,
                                   std::uint32_t height, const Rows& rows)
{
    LosslessBitReader bits(data, size);
    decodeStream(bits, width, height, rows);
}

} // namespace ZARV::Webp
