#pragma once

// Lossy WebP files made by libwebp in the test, the VP8 payload inside them,
// and libwebp's own decode of them, for the VP8 decoder's tests.
#ifdef QUILTO_HAVE_LIBWEBP
#include <webp/decode.h>
#include <webp/encode.h>

// libwebp picks its vector code through this pointer; without it, its plain
// C code decodes. Its header is not installed, the symbol is.
extern "C" {
typedef int (*VP8CPUInfo)(int feature);
extern VP8CPUInfo VP8GetCPUInfo;
}
#endif

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Vp8Oracle {

struct Rgb {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Smooth colour fields with a few hard edges and noise of the given
// amplitude, so that every prediction mode and token size has its use.
inline Rgb texture(std::uint32_t width, std::uint32_t height, std::uint32_t noise, std::uint32_t seed)
{
    Rgb picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t random = noise ? (seed >> 16) % (2 * noise + 1) : noise;
                std::int32_t v = std::int32_t((x * (3 + c) + y * (5 - c)) % 256);
                if ((x / 13 + y / 9) % 3 == c)
                    v = 255 - v;
                if ((x - y * 2) % 29 < 3)
                    v = c * 120;
                v += std::int32_t(random) - std::int32_t(noise);
                picture.pixels[(std::size_t(y) * width + x) * 3 + c] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    return picture;
}

struct Settings {
    float quality = 75;
    int method = 4;
    int segments = 4;
    int filterStrength = 60;
    int filterSharpness = 0;
    int filterType = 1; // 0 simple, 1 normal
    int partitions = 0; // log2 of the token partitions; libwebp makes one above method 2
    int snsStrength = 50;
};

// The payload of the first "VP8 " chunk of a RIFF WebP file.
inline std::vector<std::uint8_t> vp8Payload(const std::vector<std::uint8_t>& file)
{
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::uint32_t size =
            file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (std::uint32_t(file[at + 7]) << 24);
        if (std::memcmp(&file[at], "VP8 ", 4) == 0 && at + 8 + size <= file.size())
            return std::vector<std::uint8_t>(file.begin() + std::ptrdiff_t(at + 8),
                                             file.begin() + std::ptrdiff_t(at + 8 + size));
        at += 8 + size + (size & 1);
    }
    return {};
}

// A RIFF WebP file of one "VP8 " chunk.
inline std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> file;
    const auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            file.push_back(std::uint8_t(v >> (8 * k)));
    };
    const std::uint32_t padded = std::uint32_t(payload.size() + (payload.size() & 1));
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    put32(4 + 8 + padded);
    file.insert(file.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', ' '});
    put32(std::uint32_t(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        file.push_back(0);
    return file;
}

// The bytes libwebp decodes of the payload in riff(payload): it reads the
// padding byte after a chunk of odd size as part of the last partition.
inline std::vector<std::uint8_t> asLibwebpReadsIt(std::vector<std::uint8_t> payload)
{
    if (payload.size() & 1)
        payload.push_back(0);
    return payload;
}

#ifdef QUILTO_HAVE_LIBWEBP

// The whole WebP file libwebp writes for the picture; empty if it fails.
inline std::vector<std::uint8_t> encode(const Rgb& picture, const Settings& settings)
{
    WebPConfig config;
    WebPPicture input;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&input))
        return {};
    config.quality = settings.quality;
    config.method = settings.method;
    config.segments = settings.segments;
    config.filter_strength = settings.filterStrength;
    config.filter_sharpness = settings.filterSharpness;
    config.filter_type = settings.filterType;
    config.partitions = settings.partitions;
    config.sns_strength = settings.snsStrength;
    input.width = int(picture.width);
    input.height = int(picture.height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    input.writer = WebPMemoryWrite;
    input.custom_ptr = &writer;
    std::vector<std::uint8_t> file;
    if (WebPPictureImportRGB(&input, picture.pixels.data(), int(picture.width * 3)) && WebPEncode(&config, &input))
        file.assign(writer.mem, writer.mem + writer.size);
    WebPPictureFree(&input);
    WebPMemoryWriterClear(&writer);
    return file;
}

// libwebp's decode of a whole file to RGB with its default settings.
inline Rgb decode(const std::vector<std::uint8_t>& file)
{
    Rgb picture;
    int width = 0, height = 0;
    std::uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &width, &height);
    if (!rgb)
        return picture;
    picture.width = std::uint32_t(width);
    picture.height = std::uint32_t(height);
    picture.pixels.assign(rgb, rgb + std::size_t(width) * height * 3);
    WebPFree(rgb);
    return picture;
}

// The same by libwebp's plain C code: its vector transforms work in 16 bits
// and wrap on the large coefficients of damaged data, where the C code and
// the format's arithmetic do not. Applies to every libwebp decode after it.
inline Rgb decodePlain(const std::vector<std::uint8_t>& file)
{
    VP8GetCPUInfo = nullptr;
    return decode(file);
}

#endif

} // namespace Vp8Oracle
