#pragma once

// Helpers shared by the DEFLATE, zlib and PNG tests: pictures and byte
// patterns drawn in code, and a writer for hand-made DEFLATE bit streams.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace DeflateTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Deterministic pseudo-random bytes (a linear congruential generator).
inline Bytes noise(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 24);
    }
    return bytes;
}

// Text made of a few words in a pseudo-random order: plenty of matches of
// varied lengths and distances.
inline Bytes prose(std::size_t count)
{
    static const char* const words[] = {"quilt ",   "bead ",   "pegboard ", "fuse ",   "palette ",
                                        "hexagon ", "square ", "layer ",    "colour ", "iron\n"};
    Bytes bytes;
    std::uint32_t seed = 7;
    while (bytes.size() < count) {
        seed = seed * 1103515245u + 12345u;
        const char* word = words[(seed >> 16) % 10];
        bytes.insert(bytes.end(), word, word + std::string(word).size());
    }
    bytes.resize(count);
    return bytes;
}

// Collects a DEFLATE bit stream: fields least significant bit first, Huffman
// codes most significant bit first, as the format packs them.
class BitStream {
public:
    BitStream& bits(std::uint32_t value, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            push((value >> i) & 1);
        }
        return *this;
    }
    BitStream& code(std::uint32_t value, std::uint32_t length)
    {
        for (std::uint32_t i = length; i-- > 0;) {
            push((value >> i) & 1);
        }
        return *this;
    }
    // Fixed literal/length code of a symbol.
    BitStream& fixed(std::uint32_t symbol)
    {
        if (symbol < 144)
            return code(0x30 + symbol, 8);
        if (symbol < 256)
            return code(0x190 + symbol - 144, 9);
        if (symbol < 280)
            return code(symbol - 256, 7);
        return code(0xC0 + symbol - 280, 8);
    }
    Bytes bytes() const { return data; }

private:
    void push(std::uint32_t bit)
    {
        if (used == 0) {
            data.push_back(0);
        }
        data.back() |= std::uint8_t(bit << used);
        used = (used + 1) % 8;
    }

    Bytes data;
    std::uint32_t used = 0;
};

// Canonical codes for code lengths, computed independently of the decoder.
inline std::vector<std::uint32_t> canonicalCodes(const std::vector<std::uint32_t>& lengths)
{
    std::vector<std::uint32_t> codes(lengths.size());
    std::uint32_t code = 0;
    for (std::uint32_t length = 1; length <= 15; ++length) {
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] == length) {
                codes[symbol] = code++;
            }
        }
        code <<= 1;
    }
    return codes;
}

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The zlib stream of a PNG file: its IDAT chunks' data joined, as far as
// the chunk lengths hold.
inline Bytes idatStream(const Bytes& png)
{
    Bytes stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (length > png.size() - at - 12) {
            break;
        }
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
            stream.insert(stream.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        }
        at += 12 + std::size_t(length);
    }
    return stream;
}

// The zlib streams of the PngSuite files in `folder`, by file name; empty
// when the folder is missing.
inline std::map<std::string, Bytes> pngSuiteStreams(const std::filesystem::path& folder)
{
    std::map<std::string, Bytes> streams;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".png") {
            Bytes stream = idatStream(readFile(entry.path()));
            if (!stream.empty()) {
                streams[entry.path().filename().string()] = stream;
            }
        }
    }
    return streams;
}

} // namespace DeflateTest
