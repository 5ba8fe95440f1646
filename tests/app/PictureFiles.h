#pragma once

// Small NetPBM pictures, palettes and pattern texts for the end-to-end tests
// of picture, palette and create.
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
inline std::string ppm(const Rows& rows) { return netpbm("P6", rows, 3); }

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
