#pragma once

// Small NetPBM, PNG and native pictures, palettes and pattern texts for the
// end-to-end tests of picture, palette and create.
#include "tests/png/PNGTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace QuiltoTest {

// Rows in file order, top row first; one byte per sample.
using Rows = std::vector<std::vector<std::uint8_t>>;

inline std::string netpbm(const char* magic, const Rows& rows, unsigned channels)
{
    std::string file = std::string(magic) + "\n" + std::to_string(rows.empty() ? 0 : rows[0].size() / channels) + " " +
                       std::to_string(rows.size()) + "\n255\n";
    for (const auto& row : rows)
        file.append(row.begin(), row.end());
    return file;
}

inline std::string pgm(const Rows& rows) { return netpbm("P5", rows, 1); }

// Grey with alpha (2 channels) or RGBA (4 channels), written by libpng.
inline std::string pngWithAlpha(const Rows& rows, unsigned channels)
{
    PNGTest::Picture picture;
    picture.width = std::uint32_t(rows[0].size() / channels);
    picture.height = std::uint32_t(rows.size());
    picture.colorType = channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGBA;
    for (const auto& row : rows)
        picture.rows.emplace_back(row.begin(), row.end());
    const PNGTest::Bytes file = PNGTest::writeWithLibpng(picture);
    return std::string(file.begin(), file.end());
}

// The framework's own container, whose header can carry any metadata entry;
// it stores the rows bottom-up, so the file's top row goes last.
inline std::string native(const Rows& rows, unsigned channels, const std::string& extraEntries = "")
{
    const std::size_t width = rows.empty() ? 0 : rows[0].size() / channels;
    std::string file = "\"Width\"=\"" + std::to_string(width) + "\"\n\"Height\"=\"" + std::to_string(rows.size()) +
                       "\"\n\"Channels\"=\"" + std::to_string(channels) +
                       "\"\n\"Type\"=\"8-bit unsigned little endian\"\n\"Format\"=\"" +
                       (channels >= 3 ? "RGBA" : "INTENSITY") + "\"\n" + extraEntries;
    // The content test that recognises the container only accepts 3n + 1 header lines.
    const char* fillers[] = {"\"Pixel alignment\"=\"0\"\n", "\"Line alignment\"=\"0\"\n"};
    for (const char* filler : fillers)
        if (std::count(file.begin(), file.end(), '\n') % 3 != 1)
            file += filler;
    file.push_back('\0');
    std::string data;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        data.append(row->begin(), row->end());
    for (int i = 0; i < 4; ++i)
        file.push_back(char(data.size() >> (8 * i)));
    return file + data;
}
inline std::string ppm(const Rows& rows) { return netpbm("P6", rows, 3); }

// The share of cells that hold the same symbol in two pattern texts of one board.
inline double sameCells(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return 0.0;
    std::size_t cells = 0, same = 0;
    // The first line names the type; cells follow.
    for (std::size_t i = a.find('\n'); i < a.size(); ++i)
        if (a[i] != '\n' && a[i] != ' ') {
            ++cells;
            same += a[i] == b[i];
        }
    return cells ? double(same) / double(cells) : 0.0;
}

// One line per symbol with components given as bytes.
struct PaletteEntry {
    char symbol;
    std::uint8_t red, green, blue;
};

inline std::string paletteText(const std::vector<PaletteEntry>& entries)
{
    std::string text;
    char line[96];
    for (const PaletteEntry& e : entries) {
        std::snprintf(line, sizeof line, "%c %.9f %.9f %.9f\n", e.symbol, e.red / 255.0, e.green / 255.0,
                      e.blue / 255.0);
        text += line;
    }
    return text;
}

// Symbols 47 to 126, each the grey of its own byte value, so a grey pixel of
// value v in that range maps to the symbol v.
inline std::string greyPalette()
{
    std::vector<PaletteEntry> entries;
    for (int v = 47; v <= 126; ++v)
        entries.push_back({char(v), std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    return paletteText(entries);
}

inline std::string patternText(const std::string& type, const std::vector<std::string>& rows)
{
    std::string text = type + "\n\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "\n";
}

} // namespace QuiltoTest
