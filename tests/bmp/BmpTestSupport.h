#pragma once

// BMP files built field by field, the committed fixtures and their expected
// pixels, and the importer run on bytes.
#include "framework/bmp/Importer.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/BufferStream.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace BmpTest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(std::string& out, std::uint32_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8 & 0xFF));
}

inline void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A BMP described field by field; bytes() lays it out. Masks go after a
// 40-byte header and inside the larger ones.
struct BmpFile {
    std::uint32_t infoSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t depth = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;
    // RGB entries; RGBQUADs, or triples under the 12-byte header.
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::uint32_t colorsUsed = 0;
    // The stored pixel data, rows padded by the caller.
    std::string pixels;
    // The pixel data's offset when it should lie.
    std::optional<std::uint32_t> offset;

    std::string bytes() const
    {
        std::string info;
        put32(info, infoSize);
        if (infoSize == 12) {
            put16(info, std::uint32_t(width));
            put16(info, std::uint32_t(height));
            put16(info, 1);
            put16(info, depth);
        } else {
            put32(info, std::uint32_t(width));
            put32(info, std::uint32_t(height));
            put16(info, 1);
            put16(info, depth);
            put32(info, compression);
            put32(info, std::uint32_t(pixels.size()));
            put32(info, 2835);
            put32(info, 2835);
            put32(info, colorsUsed);
            put32(info, 0);
            for (std::size_t i = 0; infoSize > 40 && i < masks.size() && info.size() < infoSize; ++i)
                put32(info, masks[i]);
            info.resize(std::max<std::size_t>(info.size(), infoSize), '\0');
            if (infoSize == 40)
                for (const std::uint32_t mask : masks)
                    put32(info, mask);
        }
        for (const auto& entry : palette) {
            info.push_back(char(entry[2]));
            info.push_back(char(entry[1]));
            info.push_back(char(entry[0]));
            if (infoSize != 12)
                info.push_back('\0');
        }
        std::string file = "BM";
        const std::uint32_t start = offset.value_or(std::uint32_t(14 + info.size()));
        put32(file, std::uint32_t(14 + info.size() + pixels.size()));
        put32(file, 0);
        put32(file, start);
        return file + info + pixels;
    }
};

// Rows of bytes, each padded to 4 bytes, given bottom row first as stored.
inline std::string paddedRows(const std::vector<Bytes>& rows)
{
    std::string out;
    for (const Bytes& row : rows) {
        out.append(row.begin(), row.end());
        out.append((4 - row.size() % 4) % 4, '\0');
    }
    return out;
}

struct Decoded {
    ZARV::Image::ImageMetadata metadata;
    ZARV::IncrementalBuffer data;

    // The pixel at (x, y), y from the top, as bytes of its channels.
    Bytes pixel(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint32_t c = metadata.channels;
        const std::uint8_t* p = data.constData() + ((metadata.height - 1 - y) * metadata.width + x) * c;
        return Bytes(p, p + c);
    }
};

inline Decoded decode(const std::string& file)
{
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::Bmp::Importer importer;
    importer.attach(stream);
    Decoded decoded;
    importer.read(decoded.data, decoded.metadata);
    return decoded;
}

// The message of the exception that decoding raises, or "decoded".
inline std::string refusal(const std::string& file)
{
    try {
        decode(file);
    } catch (const ZARV::Exception& e) {
        return e.message();
    }
    return "decoded";
}

inline std::string fixturePath(const std::string& name) { return QUILTO_SOURCE_DIR "/tests/bmp/fixtures/" + name; }

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An ImageMagick PAM of 8-bit samples: rows top first.
struct Pam {
    std::uint32_t width = 0, height = 0, depth = 0;
    Bytes samples;

    Bytes pixel(std::uint32_t x, std::uint32_t y) const
    {
        const auto* p = samples.data() + (std::size_t(y) * width + x) * depth;
        return Bytes(p, p + depth);
    }
};

inline Pam readPam(const std::string& name)
{
    const std::string file = readFixture(name);
    const std::size_t end = file.find("ENDHDR\n");
    std::istringstream header(file.substr(0, end));
    Pam pam;
    for (std::string key; header >> key;) {
        if (key == "WIDTH")
            header >> pam.width;
        else if (key == "HEIGHT")
            header >> pam.height;
        else if (key == "DEPTH")
            header >> pam.depth;
    }
    if (end != std::string::npos)
        pam.samples.assign(file.begin() + std::ptrdiff_t(end + 7), file.end());
    return pam;
}

} // namespace BmpTest
