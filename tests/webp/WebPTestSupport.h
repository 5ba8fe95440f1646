#pragma once

// libwebp as the oracle of the WebP reader tests: pictures made in code,
// encoded with libwebp's encoder under chosen options, decoded by libwebp
// and by our importer.
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "framework/webp/Importer.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace WebPTest {

// Four bytes per pixel (RGBA), rows top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint8_t* at(int x, int y) { return rgba.data() + (std::size_t(y) * width + x) * 4; }
    std::vector<std::uint8_t> pixel(int x, int y) const
    {
        const auto at = rgba.begin() + std::ptrdiff_t((std::size_t(y) * width + x) * 4);
        return std::vector<std::uint8_t>(at, at + 4);
    }
};

// Smooth gradients with a little noise and, unless opaque, an alpha ramp
// with fully transparent and partly transparent parts.
inline Picture gradient(int width, int height, bool opaque, std::uint32_t seed = 1)
{
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 16) % 9 - 4;
            std::uint8_t* q = p.at(x, y);
            q[0] = std::uint8_t(std::clamp(x * 255 / std::max(1, width - 1) + noise, 0, 255));
            q[1] = std::uint8_t(std::clamp(y * 255 / std::max(1, height - 1) - noise, 0, 255));
            q[2] = std::uint8_t((x * 7 + y * 13) & 0xFF);
            q[3] = opaque ? 255 : std::uint8_t(x < width / 4 ? 0 : std::min(255, (x + y) * 40));
        }
    return p;
}

// At most `colors` distinct colours (with alpha), in small blocks, so that
// the encoder picks a colour table and packs several indices a pixel.
inline Picture fewColors(int width, int height, int colors)
{
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = ((x / 3) + (y / 2) * 5) % colors;
            std::uint8_t* q = p.at(x, y);
            q[0] = std::uint8_t(c * 53);
            q[1] = std::uint8_t(255 - c * 17);
            q[2] = std::uint8_t(c * c * 9);
            q[3] = c == 1 ? 0 : 255;
        }
    return p;
}

struct LosslessOptions {
    bool exact = true;
    int method = 4;
    float quality = 75;
    int nearLossless = 100;
};

// libwebp's configuration from its defaults, changed by `set`.
template <class Set>
WebPConfig configuration(Set set)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        throw std::runtime_error("libwebp configuration");
    set(config);
    return config;
}

inline std::string encode(const Picture& p, const WebPConfig& config)
{
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = config.lossless;
    picture.width = p.width;
    picture.height = p.height;
    WebPPictureImportRGBA(&picture, p.rgba.data(), p.width * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    std::string file(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok)
        throw std::runtime_error("libwebp encoding");
    return file;
}

inline std::string encodeLossless(const Picture& p, const LosslessOptions& o = {})
{
    return encode(p, configuration([&](WebPConfig& config) {
                      config.lossless = 1;
                      config.exact = o.exact;
                      config.method = o.method;
                      config.quality = o.quality;
                      config.near_lossless = o.nearLossless;
                  }));
}

// Lossy with libwebp's defaults at `quality`; alpha, where the picture has
// any, goes to an alpha chunk compressed losslessly or not, with a filter.
inline std::string encodeLossy(const Picture& p, float quality = 75, int alphaCompression = 1, int alphaFilter = 1,
                               int segments = 4, int filterType = 1)
{
    return encode(p, configuration([&](WebPConfig& config) {
                      config.quality = quality;
                      config.alpha_compression = alphaCompression;
                      config.alpha_filtering = alphaFilter;
                      config.segments = segments;
                      config.filter_type = filterType;
                  }));
}

// libwebp's own decode to RGBA; empty when it refuses the file.
inline Picture decodeWithLibwebp(const std::string& file)
{
    Picture p;
    std::uint8_t* pixels =
        WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &p.width, &p.height);
    if (!pixels)
        return {};
    p.rgba.assign(pixels, pixels + std::size_t(p.width) * p.height * 4);
    WebPFree(pixels);
    return p;
}

// The first frame of an animation on its canvas, as libwebp's animation decoder draws it.
inline Picture firstFrameWithLibwebp(const std::string& file)
{
    WebPData data{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return {};
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    Picture p{int(info.canvas_width), int(info.canvas_height), {}};
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(decoder, &frame, &timestamp))
        p.rgba.assign(frame, frame + std::size_t(p.width) * p.height * 4);
    WebPAnimDecoderDelete(decoder);
    return p;
}

// An animation of the given frames, each shown for 100 ms, written by libwebp's muxer.
inline std::string animation(int canvasWidth, int canvasHeight, const std::vector<std::string>& frames,
                             const std::vector<std::pair<int, int>>& offsets, bool blend = true)
{
    WebPMux* mux = WebPMuxNew();
    WebPMuxAnimParams params{0xFFFFFFFFu, 0};
    WebPMuxSetAnimationParams(mux, &params);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        WebPMuxFrameInfo frame{};
        frame.bitstream = {reinterpret_cast<const std::uint8_t*>(frames[i].data()), frames[i].size()};
        frame.x_offset = offsets[i].first;
        frame.y_offset = offsets[i].second;
        frame.duration = 100;
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        if (WebPMuxPushFrame(mux, &frame, 1) != WEBP_MUX_OK)
            throw std::runtime_error("libwebp frame");
    }
    WebPMuxSetCanvasSize(mux, canvasWidth, canvasHeight);
    WebPData out;
    WebPDataInit(&out);
    const WebPMuxError error = WebPMuxAssemble(mux, &out);
    WebPMuxDelete(mux);
    if (error != WEBP_MUX_OK)
        throw std::runtime_error("libwebp animation assembly");
    std::string file(reinterpret_cast<const char*>(out.bytes), out.size);
    WebPDataClear(&out);
    return file;
}

// A still picture with an EXIF chunk, written by libwebp's muxer.
inline std::string withExif(const std::string& picture, const std::string& exif)
{
    WebPData image{reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPData chunk{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
    WebPData out;
    WebPDataInit(&out);
    const WebPMuxError error = WebPMuxAssemble(mux, &out);
    WebPMuxDelete(mux);
    if (error != WEBP_MUX_OK)
        throw std::runtime_error("libwebp EXIF assembly");
    std::string file(reinterpret_cast<const char*>(out.bytes), out.size);
    WebPDataClear(&out);
    return file;
}

// Our importer's result: the picture top-down as RGBA, whatever channels it
// delivered, and those channels and metadata.
struct Decoded {
    unsigned channels = 0;
    Picture picture;
    ZARV::Image::ImageMetadata metadata;
};

// Bytes read forward only, as from a pipe.
class ForwardStream : public ZARV::ReadStream {
public:
    explicit ForwardStream(const std::string& bytes) : bytes(bytes) {}
    void read(void* destination, std::uint64_t count) override
    {
        if (count > bytes.size() - at)
            throw ZARV::StreamException("Failed to read from input stream. ");
        std::memcpy(destination, bytes.data() + at, count);
        at += count;
    }
    bool atEnd() override { return at == bytes.size(); }

private:
    const std::string& bytes;
    std::size_t at = 0;
};

inline Decoded decodeWithImporter(const std::string& file, bool seekable = true)
{
    ZARV::BorrowConstBuffer bytes(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(bytes);
    ForwardStream forward(file);
    ZARV::Webp::Importer importer;
    if (seekable)
        importer.attach(stream);
    else
        importer.attach(forward);
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    importer.read(data, metadata);
    Decoded d;
    d.metadata = metadata;
    d.channels = metadata.channels;
    d.picture = {int(metadata.width), int(metadata.height), {}};
    d.picture.rgba.resize(std::size_t(metadata.width) * metadata.height * 4);
    const std::size_t line = std::size_t(metadata.width) * d.channels;
    if (data.size() != line * metadata.height)
        throw std::runtime_error("buffer size differs from the metadata");
    for (int y = 0; y < d.picture.height; ++y)
        for (int x = 0; x < d.picture.width; ++x) {
            const std::uint8_t* from = data.constData() + std::size_t(d.picture.height - 1 - y) * line + x * d.channels;
            std::uint8_t* to = d.picture.at(x, y);
            for (unsigned c = 0; c < 4; ++c)
                to[c] = c < d.channels ? from[c] : 255;
        }
    return d;
}

// The message our importer refuses the file with, or "" when it reads it.
inline std::string refusal(const std::string& file, bool seekable = true)
{
    try {
        decodeWithImporter(file, seekable);
    } catch (const ZARV::Exception& e) {
        return e.message();
    }
    return "";
}

// Little-endian fields and chunks, for files put together by hand.
inline void setLe(std::string& s, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = char(value >> (8 * i));
}

inline std::string chunk(const char* type, const std::string& payload)
{
    std::string c = std::string(type, 4) + "....";
    setLe(c, 4, std::uint32_t(payload.size()), 4);
    c += payload;
    if (payload.size() % 2)
        c.push_back('\0');
    return c;
}

// A file of the given chunks.
inline std::string riff(const std::string& chunks)
{
    std::string file = "RIFF....WEBP" + chunks;
    setLe(file, 4, std::uint32_t(file.size() - 8), 4);
    return file;
}

// Bits least significant first, as the lossless bitstream packs them.
class BitWriter {
public:
    BitWriter& put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++count) {
            if (count % 8 == 0)
                bytes.push_back(0);
            bytes.back() = char(bytes.back() | ((value >> i & 1) << (count % 8)));
        }
        return *this;
    }
    std::string bytes;

private:
    int count = 0;
};

// A lossless header for width x height, then `stream`'s bits.
std::string losslessChunk(int width, int height, BitWriter stream)
{
    BitWriter header;
    header.put(0x2F, 8).put(width - 1, 14).put(height - 1, 14).put(0, 1).put(0, 3);
    return chunk("VP8L", header.bytes + stream.bytes);
}

// A one-symbol code of an alphabet of at most 256 symbols: simple form, one 8-bit symbol.
BitWriter& oneSymbol(BitWriter& w, std::uint32_t symbol) { return w.put(1, 1).put(0, 1).put(1, 1).put(symbol, 8); }

// The largest difference of any channel, or -1 when the sizes differ.
inline int largestDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return largest;
}

} // namespace WebPTest
