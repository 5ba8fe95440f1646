#pragma once

// libpng and zlib as reference oracles for the PNG codec tests, and a
// builder for hand-made PNG files.

#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/png/Importer.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "tests/deflate/DeflateTestSupport.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace PNGTest {

using DeflateTest::Bytes;

// A picture as libpng takes it: rows top to bottom, samples in file order,
// 16-bit samples most significant byte first.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::vector<Bytes> rows;
    Bytes palette; // RGB triples, for palette pictures
    // Written as a tRNS chunk when not empty: the alpha list of a palette, or
    // the key's 16-bit samples, most significant byte first.
    Bytes transparency;
};

inline int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGBA: return 4;
    default: return 1; // palette indices
    }
}

// Every sample differs from its neighbours in a way that exercises each
// filter's predictor, with values across the whole range. Samples below 8
// bits are packed as the file holds them, most significant bits first.
inline Picture drawPicture(std::uint32_t width, std::uint32_t height, int colorType, int bitDepth)
{
    Picture picture{width, height, colorType, bitDepth, {}, {}, {}};
    const std::uint32_t samples = width * std::uint32_t(channelsOf(colorType));
    const std::uint32_t maximum = (1u << bitDepth) - 1;
    const std::uint32_t entries = std::min<std::uint32_t>(7, maximum + 1);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (std::uint32_t i = 0; i < entries; ++i) {
            picture.palette.insert(picture.palette.end(),
                                   {std::uint8_t(i * 37), std::uint8_t(255 - i * 20), std::uint8_t(i * i * 5)});
        }
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        Bytes row;
        for (std::uint32_t s = 0; s < samples; ++s) {
            std::uint32_t value = (s * 2654435761u + y * 40503u + (s ^ y) * 977u) % (maximum + 1);
            if (colorType == PNG_COLOR_TYPE_PALETTE) {
                value = (s + 3 * y) % entries;
            } else if ((s + y) % 5 == 0) {
                value = (y * 17 + s) & maximum; // smooth patches favour Up and Average
            }
            if (bitDepth < 8) {
                const std::uint32_t bit = s * std::uint32_t(bitDepth);
                if (bit % 8 == 0) {
                    row.push_back(0);
                }
                row.back() = std::uint8_t(row.back() | value << (8 - bitDepth - bit % 8));
                continue;
            }
            if (bitDepth == 16) {
                row.push_back(std::uint8_t(value >> 8));
            }
            row.push_back(std::uint8_t(value));
        }
        picture.rows.push_back(row);
    }
    return picture;
}

// A tRNS chunk for the picture: for a palette, alphas for all entries but
// the last (0 first); otherwise the key of the first pixel.
inline Bytes transparencyFor(const Picture& picture)
{
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
        Bytes alphas;
        for (std::size_t i = 0; i + 1 < picture.palette.size() / 3; ++i) {
            alphas.push_back(std::uint8_t(i * 97));
        }
        return alphas;
    }
    const Bytes& row = picture.rows[0];
    Bytes key;
    for (int s = 0; s < channelsOf(picture.colorType); ++s) {
        if (picture.bitDepth < 8) {
            key.insert(key.end(), {0, std::uint8_t(row[0] >> (8 - picture.bitDepth))});
        } else if (picture.bitDepth == 8) {
            key.insert(key.end(), {0, row[std::size_t(s)]});
        } else {
            key.insert(key.end(), {row[2 * std::size_t(s)], row[2 * std::size_t(s) + 1]});
        }
    }
    return key;
}

// The buffer a PNG importer hands over for the picture: bottom row first,
// palette indices expanded to RGB.
inline Bytes expectedBuffer(const Picture& picture)
{
    Bytes buffer;
    for (std::uint32_t y = picture.height; y-- > 0;) {
        for (std::uint8_t sample : picture.rows[y]) {
            if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
                buffer.insert(buffer.end(), picture.palette.begin() + sample * 3,
                              picture.palette.begin() + sample * 3 + 3);
            } else {
                buffer.push_back(sample);
            }
        }
    }
    return buffer;
}

namespace detail {

inline void append(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void flush(png_structp) {}

struct Source {
    const Bytes* bytes;
    std::size_t position;
};

inline void take(png_structp png, png_bytep data, png_size_t length)
{
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->position + length > source->bytes->size()) {
        png_error(png, "read past end");
    }
    std::copy(source->bytes->begin() + long(source->position), source->bytes->begin() + long(source->position + length),
              data);
    source->position += length;
}

} // namespace detail

struct WriteOptions {
    int filter = PNG_ALL_FILTERS;
    int interlace = PNG_INTERLACE_NONE;
    int level = 6;
    // Small buffers split the image data into many IDAT chunks.
    std::size_t compressionBuffer = 8192;
    bool text = true;
};

// Writes the picture with libpng; empty on a libpng error.
inline Bytes writeWithLibpng(const Picture& picture, const WriteOptions& options = {})
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const Bytes& row : picture.rows) {
        rows.push_back(const_cast<png_bytep>(row.data()));
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Comment");
    text.text = const_cast<png_charp>("drawn by the test");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, detail::append, detail::flush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType, options.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colors;
        for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3) {
            colors.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
        }
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
    }
    if (!picture.transparency.empty()) {
        const Bytes& t = picture.transparency;
        auto sample = [&](std::size_t i) {
            return png_uint_16(t.size() > 2 * i + 1 ? t[2 * i] << 8 | t[2 * i + 1] : 0);
        };
        png_color_16 key{0, sample(0), sample(1), sample(2), sample(0)};
        if (picture.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, t.data(), int(t.size()), nullptr);
        } else {
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (options.text) {
        png_set_text(png, info, &text, 1);
        png_set_gAMA(png, info, 0.45455);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filter);
    png_set_compression_level(png, options.level);
    png_set_compression_buffer_size(png, options.compressionBuffer);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

enum class Transform {
    None,
    // Palette to RGB, grey below 8 bits to 8, tRNS to alpha; 16 bits stay.
    Expand,
    // Expanded, then 8-bit RGBA throughout: grey to RGB, 16 bits scaled
    // down with rounding, opaque alpha added where there is none.
    Rgba8,
};

// Reads a file with libpng, deinterlaced; false on a libpng error.
inline bool readWithLibpng(const Bytes& file, Picture& picture, Transform transform = Transform::None)
{
    detail::Source source{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, detail::take);
    png_read_info(png, info);
    if (transform != Transform::None) {
        png_set_expand(png);
    }
    if (transform == Transform::Rgba8) {
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.colorType = png_get_color_type(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    picture.rows.assign(picture.height, Bytes(png_get_rowbytes(png, info)));
    std::vector<png_bytep> rows;
    for (Bytes& row : picture.rows) {
        rows.push_back(row.data());
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Hand-made files: the signature, then chunks with their CRC.
class FileBuilder {
public:
    FileBuilder() : bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A} {}

    FileBuilder& chunk(const std::string& type, const Bytes& data)
    {
        bigEndian(std::uint32_t(data.size()));
        Bytes body(type.begin(), type.end());
        body.insert(body.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        bigEndian(std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
        return *this;
    }
    FileBuilder& header(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                        std::uint8_t interlace = 0)
    {
        Bytes data;
        for (std::uint32_t value : {width, height}) {
            data.insert(data.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                     std::uint8_t(value)});
        }
        data.insert(data.end(), {depth, colorType, 0, 0, interlace});
        return chunk("IHDR", data);
    }
    // Compresses the filtered rows (filter bytes included) into one IDAT.
    FileBuilder& imageData(const Bytes& filtered)
    {
        uLongf size = compressBound(uLong(filtered.size()));
        Bytes compressed(size);
        compress2(compressed.data(), &size, filtered.data(), uLong(filtered.size()), 9);
        compressed.resize(size);
        return chunk("IDAT", compressed);
    }
    FileBuilder& end() { return chunk("IEND", {}); }

    Bytes bytes;

private:
    void bigEndian(std::uint32_t value)
    {
        bytes.insert(bytes.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                                   std::uint8_t(value)});
    }
};

struct Decoded {
    Bytes data;
    ZARV::Image::ImageMetadata metadata;
};

inline Decoded decode(const Bytes& file)
{
    ZARV::BorrowConstBuffer source(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(source);
    ZARV::Png::Importer importer;
    importer.attach(stream);
    ZARV::IncrementalBuffer data;
    Decoded decoded;
    importer.read(data, decoded.metadata);
    decoded.data.assign(data.constData(), data.constData() + data.size());
    return decoded;
}

inline std::string decodeError(const Bytes& file)
{
    try {
        decode(file);
    } catch (const ZARV::Exception& e) {
        return e.message();
    }
    return "no exception";
}

} // namespace PNGTest
