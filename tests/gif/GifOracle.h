#pragma once

// giflib as the encoder of test pictures and as the reference decoder, our
// importer's result in the same form, and a builder for GIF files whose LZW
// codes are chosen by hand.

#include "framework/gif/Importer.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/BufferStream.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace GifTest {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;

struct Frame {
    unsigned left = 0, top = 0, width = 0, height = 0;
    // Indices, rows top to bottom as the picture shows them.
    Bytes indices;
    std::vector<Rgb> localColors; // none: the global table
    bool interlaced = false;
    int transparent = -1;
};

struct Animation {
    unsigned width = 0, height = 0;
    std::vector<Rgb> globalColors; // none: no global table
    std::vector<Frame> frames;
    bool gif89 = true;
    std::string comment; // written before the first image when not empty
};

// A picture as the reader should give it: rows top to bottom.
struct Screen {
    unsigned width = 0, height = 0, channels = 0;
    Bytes pixels;
};

namespace Detail {

inline int writeToBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

struct Reader {
    const Bytes* bytes;
    std::size_t at = 0;
};

inline int readFromBytes(GifFileType* gif, GifByteType* data, int length)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(std::size_t(length), reader->bytes->size() - reader->at);
    std::memcpy(data, reader->bytes->data() + reader->at, count);
    reader->at += count;
    return int(count);
}

// giflib's tables hold a power of two of entries.
inline ColorMapObject* makeMap(const std::vector<Rgb>& colors)
{
    if (colors.empty())
        return nullptr;
    int count = 2;
    while (count < int(colors.size()))
        count *= 2;
    std::vector<GifColorType> entries(std::size_t(count), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colors.size(); ++i)
        entries[i] = {colors[i][0], colors[i][1], colors[i][2]};
    return GifMakeMapObject(count, entries.data());
}

// Rows in the order an interlaced image stores them.
inline std::vector<unsigned> storedRows(unsigned height, bool interlaced)
{
    std::vector<unsigned> rows;
    if (!interlaced) {
        for (unsigned y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    const unsigned passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes)
        for (unsigned y = pass[0]; y < height; y += pass[1])
            rows.push_back(y);
    return rows;
}

} // namespace Detail

// The pixels of the logical screen a file's header gives; 0 when it is too short.
inline std::uint64_t screenPixels(const std::uint8_t* file, std::size_t size)
{
    if (size < 10)
        return 0;
    return std::uint64_t(file[6] | file[7] << 8) * std::uint64_t(file[8] | file[9] << 8);
}

// What our importer gives, rows turned back to top first; its exceptions pass.
inline Screen readWithImporter(const std::uint8_t* file, std::size_t size, ZARV::Image::ImageMetadata& metadata)
{
    ZARV::BorrowConstBuffer bytes(file, std::uint32_t(size));
    ZARV::ConstBufferStream stream(bytes);
    ZARV::Gif::Importer importer;
    importer.attach(stream);
    ZARV::IncrementalBuffer data;
    importer.read(data, metadata);
    Screen screen{metadata.width, metadata.height, metadata.channels, {}};
    const std::size_t line = std::size_t(screen.width) * screen.channels;
    if (data.size() != line * screen.height)
        throw std::logic_error("buffer of " + std::to_string(data.size()) + " bytes");
    for (std::size_t y = screen.height; y-- > 0;)
        screen.pixels.insert(screen.pixels.end(), data.constData() + y * line, data.constData() + (y + 1) * line);
    return screen;
}

// Test pictures: a table of distinct colours, and indices below `colors`
// that vary from pixel to pixel but repeat enough for LZW to build long
// strings.
inline std::vector<Rgb> colorRamp(unsigned count, unsigned seed = 0)
{
    std::vector<Rgb> colors;
    for (unsigned i = 0; i < count; ++i)
        colors.push_back({std::uint8_t(i * 37 + seed), std::uint8_t(255 - i * 11), std::uint8_t(i * i * 5 + seed * 3)});
    return colors;
}

inline Bytes drawIndices(unsigned width, unsigned height, unsigned colors, unsigned seed = 1)
{
    Bytes indices;
    std::uint32_t state = seed * 2654435761u + 1;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const unsigned smooth = (x / 3 + y / 2) % colors;
            indices.push_back(std::uint8_t((state >> 24) % 4 == 0 ? (state >> 16) % colors : smooth));
        }
    return indices;
}

inline Frame frameOf(unsigned width, unsigned height, unsigned colors, unsigned seed = 1)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.indices = drawIndices(width, height, colors, seed);
    return frame;
}

inline Animation still(unsigned width, unsigned height, unsigned colors)
{
    Animation animation;
    animation.width = width;
    animation.height = height;
    animation.globalColors = colorRamp(colors);
    animation.frames.push_back(frameOf(width, height, colors));
    return animation;
}

// The file giflib's encoder writes; empty when it fails.
inline Bytes encode(const Animation& animation)
{
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, Detail::writeToBytes, &error);
    if (!gif)
        return {};
    EGifSetGifVersion(gif, animation.gif89);
    ColorMapObject* global = Detail::makeMap(animation.globalColors);
    bool ok = EGifPutScreenDesc(gif, int(animation.width), int(animation.height), 8, 0, global) == GIF_OK;
    if (ok && !animation.comment.empty())
        ok = EGifPutComment(gif, animation.comment.c_str()) == GIF_OK;
    for (const Frame& frame : animation.frames) {
        if (ok && frame.transparent >= 0) {
            GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, frame.transparent};
            GifByteType extension[4];
            EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
        }
        // giflib keeps its copy of an image's local table until the next
        // image, which drops it unfreed.
        if (gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        ColorMapObject* local = Detail::makeMap(frame.localColors);
        ok = ok && EGifPutImageDesc(gif, int(frame.left), int(frame.top), int(frame.width), int(frame.height),
                                    frame.interlaced, local) == GIF_OK;
        GifFreeMapObject(local);
        for (const unsigned y : Detail::storedRows(frame.height, frame.interlaced)) {
            if (!ok)
                break;
            Bytes row(frame.indices.begin() + std::ptrdiff_t(y) * frame.width,
                      frame.indices.begin() + std::ptrdiff_t(y + 1) * frame.width);
            ok = EGifPutLine(gif, row.data(), int(frame.width)) == GIF_OK;
        }
    }
    GifFreeMapObject(global);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok ? bytes : Bytes();
}

// The first image as giflib's decoder reads it, placed on the logical
// screen: RGBA where the image has a transparent index or leaves part of the
// screen uncovered, which is transparent; RGB otherwise. None where giflib
// fails, where the image has no colour table or uses an index beyond it, or
// where a picture is larger than `largest` pixels (giflib would allocate it).
inline std::optional<Screen> decode(const Bytes& file, std::uint64_t largest = std::uint64_t(1) << 28)
{
    Detail::Reader reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, Detail::readFromBytes, &error);
    if (!gif)
        return std::nullopt;
    std::optional<Screen> result;
    int transparent = -1;
    for (bool done = false; !done;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                break;
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK)
                    break;
                transparent = control.TransparentColor;
            }
            bool failed = false;
            while (block && !failed)
                failed = DGifGetExtensionNext(gif, &block) != GIF_OK;
            if (failed)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        done = true;
        if (DGifGetImageDesc(gif) != GIF_OK)
            break;
        const GifImageDesc& image = gif->Image;
        const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
        const std::uint64_t screenPixels = std::uint64_t(gif->SWidth) * unsigned(gif->SHeight);
        const std::uint64_t framePixels = std::uint64_t(image.Width) * unsigned(image.Height);
        if (!map || screenPixels == 0 || screenPixels > largest || framePixels > largest)
            break;
        const unsigned width = unsigned(image.Width), height = unsigned(image.Height);
        Bytes indices(framePixels);
        bool failed = false;
        for (const unsigned y : Detail::storedRows(height, image.Interlace)) {
            if (DGifGetLine(gif, indices.data() + std::size_t(y) * width, int(width)) != GIF_OK) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        Screen screen{unsigned(gif->SWidth), unsigned(gif->SHeight), 3, {}};
        const bool covers = image.Left == 0 && image.Top == 0 && width >= screen.width && height >= screen.height;
        if (transparent >= 0 || !covers)
            screen.channels = 4;
        screen.pixels.assign(screenPixels * screen.channels, 0);
        for (unsigned y = 0; y < height && !failed; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const unsigned sx = unsigned(image.Left) + x, sy = unsigned(image.Top) + y;
                if (sx >= screen.width || sy >= screen.height)
                    continue;
                const int index = indices[std::size_t(y) * width + x];
                if (index >= map->ColorCount && index != transparent) {
                    failed = true;
                    break;
                }
                std::uint8_t* pixel = &screen.pixels[(std::size_t(sy) * screen.width + sx) * screen.channels];
                if (index < map->ColorCount) {
                    pixel[0] = map->Colors[index].Red;
                    pixel[1] = map->Colors[index].Green;
                    pixel[2] = map->Colors[index].Blue;
                }
                if (screen.channels == 4)
                    pixel[3] = index == transparent ? 0 : 255;
            }
        if (!failed)
            result = std::move(screen);
    }
    DGifCloseFile(gif, &error);
    return result;
}

// LZW codes written least significant bit first, and cut into sub-blocks.
class CodeWriter {
public:
    void put(unsigned code, unsigned size)
    {
        bits |= std::uint64_t(code) << held;
        held += size;
        while (held >= 8) {
            data.push_back(std::uint8_t(bits));
            bits >>= 8;
            held -= 8;
        }
    }

    Bytes blocks()
    {
        Bytes all = data;
        if (held > 0)
            all.push_back(std::uint8_t(bits));
        Bytes out;
        for (std::size_t at = 0; at < all.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, all.size() - at);
            out.push_back(std::uint8_t(length));
            out.insert(out.end(), all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + length));
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes data;
    std::uint64_t bits = 0;
    unsigned held = 0;
};

// How the hand-made encoder treats its table.
struct LzwOptions {
    unsigned minimumCodeSize = 8;
    // A clear code after this many codes, and at the start; 0 for none.
    unsigned clearEvery = 0;
    bool clearAtStart = true;
    // When the table is full: clear it (as giflib does), or go on with it.
    bool clearWhenFull = false;
    bool endCode = true;
};

// Image data of a GIF: the minimum code size and the sub-blocks.
inline Bytes lzwData(const Bytes& indices, const LzwOptions& options)
{
    const unsigned clear = 1u << options.minimumCodeSize, end = clear + 1;
    CodeWriter writer;
    std::map<std::pair<unsigned, std::uint8_t>, unsigned> table;
    unsigned next = end + 1, size = options.minimumCodeSize + 1, written = 0;
    const auto reset = [&] {
        writer.put(clear, size);
        table.clear();
        next = end + 1;
        size = options.minimumCodeSize + 1;
    };
    const auto emit = [&](unsigned code) {
        writer.put(code, size);
        ++written;
        if (options.clearEvery && written % options.clearEvery == 0) {
            reset();
            return false;
        }
        return true;
    };
    if (options.clearAtStart)
        reset();
    std::optional<unsigned> current;
    for (const std::uint8_t index : indices) {
        if (!current) {
            current = index;
            continue;
        }
        const auto found = table.find({*current, index});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        if (!emit(*current)) {
            current = index;
            continue;
        }
        if (next < 4096) {
            table[{*current, index}] = next++;
            // The decoder reads the next code wider once it has made this entry.
            if (next > (1u << size) && size < 12)
                ++size;
        } else if (options.clearWhenFull) {
            reset();
        }
        current = index;
    }
    if (current)
        emit(*current);
    if (options.endCode)
        writer.put(end, size);
    Bytes out{std::uint8_t(options.minimumCodeSize)};
    const Bytes blocks = writer.blocks();
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// A GIF89a of one image covering the screen, with the given image data.
inline Bytes withImageData(unsigned width, unsigned height, const std::vector<Rgb>& colors, const Bytes& imageData)
{
    unsigned sizeField = 0;
    while ((2u << sizeField) < colors.size())
        ++sizeField;
    Bytes out = {'G',
                 'I',
                 'F',
                 '8',
                 '9',
                 'a',
                 std::uint8_t(width),
                 std::uint8_t(width >> 8),
                 std::uint8_t(height),
                 std::uint8_t(height >> 8),
                 std::uint8_t(0x80 | sizeField),
                 0,
                 0};
    for (unsigned i = 0; i < (2u << sizeField); ++i)
        for (unsigned c = 0; c < 3; ++c)
            out.push_back(i < colors.size() ? colors[i][c] : 0);
    const Bytes descriptor = {0x2C,
                              0,
                              0,
                              0,
                              0,
                              std::uint8_t(width),
                              std::uint8_t(width >> 8),
                              std::uint8_t(height),
                              std::uint8_t(height >> 8),
                              0};
    out.insert(out.end(), descriptor.begin(), descriptor.end());
    out.insert(out.end(), imageData.begin(), imageData.end());
    out.push_back(0x3B);
    return out;
}

} // namespace GifTest
