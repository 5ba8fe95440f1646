/*
 * Describes how a PNG pixel is stored and turns unfiltered rows into the pixels handed over. The
 * constructor settles the sample layout from the header, then builds a ready colour table for
 * palette pictures or reads the transparent key for gray and RGB. convert() afterwards only reads
 * that state, so one object serves a whole picture.
 */
#include "framework/png/PixelFormat.h"

#include "framework/core/Exception.h"

#include <cstring>
#include <string>

namespace ZARV::Png {

namespace {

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

} // namespace

// The members are set in their declared order: channels needs indexed and keyed, and makeColors()
// needs the pixel size that follows from channels. An RGB picture with a transparency chunk gets 3
// + 1 = 4 channels.
PixelFormat::PixelFormat(const IHDR& header, const Buffer& palette, const Buffer* transparency)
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

Image::ImageMetadata PixelFormat::metadata(const IHDR& header) const
{
    Image::ImageMetadata image;
    image.width = header.width;
    image.height = header.height;
    image.channels = channels;
    image.type = Image::Value(sampleBytes * 8, Image::Value::Unsigned, sampleBytes == 2);
    image.format = channels >= 3 ? Image::ImageMetadata::Format::RGBA : Image::ImageMetadata::Format::INTENSITY;
    return image;
}

void PixelFormat::convert(const std::uint8_t* row, std::uint32_t count, std::uint8_t* out) const
{
    if (indexed) {
        const std::uint32_t size = pixelBytes();
        for (std::uint32_t i = 0; i < count; ++i, out += size) {
            const std::uint32_t index = sample(row, i);
            // A 4-bit index can reach 15 while the palette may hold fewer colours.
            if (index >= entries) {
                fail("palette index beyond the palette entries");
            }
            std::memcpy(out, colors.data() + index * size, size);
        }
    } else if (depth < 8) {
        // Spreads the values over the full range: at 2 bits the scale is 255 / 3 = 85, so 3
        // becomes 255.
        const std::uint32_t scale = 255 / ((1u << depth) - 1);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t value = sample(row, i);
            *out++ = std::uint8_t(value * scale);
            // The key is compared with the value as stored, before scaling.
            if (keyed) {
                *out++ = value == key[0] ? 0 : 255;
            }
        }
    } else {
        // Adds alpha after every pixel, so this branch suits only formats for which copies() is
        // false.
        const std::uint32_t size = samples * sampleBytes;
        for (std::uint32_t i = 0; i < count; ++i, row += size) {
            std::memcpy(out, row, size);
            out += size;
            bool transparent = true;
            for (std::uint32_t s = 0; s < samples; ++s) {
                const std::uint32_t value = sampleBytes == 2 ? std::uint32_t(row[2 * s]) << 8 | row[2 * s + 1] : row[s];
                transparent = transparent && value == key[s];
            }
            std::memset(out, transparent ? 0 : 0xFF, sampleBytes);
            out += sampleBytes;
        }
    }
}

// Sub-byte samples fill their bytes from the most significant bit.
std::uint32_t PixelFormat::sample(const std::uint8_t* row, std::uint32_t i) const
{
    if (depth == 8) {
        return row[i];
    }
    const std::uint32_t bit = i * depth;
    // At 2 bits a sample, pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, then
    // masked with 3.
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// Entries beyond the transparency list are opaque.
void PixelFormat::makeColors(const Buffer& palette, const Buffer* transparency)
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
void PixelFormat::readKey(const Buffer& transparency)
{
    // Two bytes for gray, six for RGB; pictures with an alpha channel are not keyed, so three key
    // slots are enough.
    if (transparency.size() != samples * 2) {
        fail("transparency chunk size missmatch");
    }
    for (std::uint32_t s = 0; s < samples; ++s) {
        key[s] = std::uint32_t(transparency.constData()[2 * s]) << 8 | transparency.constData()[2 * s + 1];
    }
}

} // namespace ZARV::Png
