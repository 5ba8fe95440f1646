#include "bead/Palette.h"

#include "bead/LineReader.h"

#include "framework/core/Convert.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/Excerpt.h"

#include <ostream>

namespace Quilto {

using namespace ZARV;

void Palette::clear()
{
    for (std::uint32_t& word : free)
        word = 0xFFFFFFFFu;
    for (Color& color : colors)
        color = Color(0.0f, 0.0f, 0.0f);
    for (std::string& name : names)
        name.clear();
}

void Palette::set(std::uint8_t symbol, const Color& color, std::string name)
{
    free[symbol / 32] &= ~(1u << (symbol % 32));
    colors[symbol] = color;
    names[symbol] = std::move(name);
}

namespace {

// Blank, tab, line feed, carriage return and the zero byte.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

} // namespace

std::string_view Palette::codeOf(std::uint8_t symbol) const
{
    const std::string_view name = names[symbol];
    std::size_t end = 0;
    while (end < name.size() && !isWhitespace(name[end]))
        ++end;
    return name.substr(0, end);
}

std::vector<std::uint8_t> Palette::symbolsOfCode(std::string_view code) const
{
    std::vector<std::uint8_t> symbols;
    for (std::uint8_t symbol : definedSymbols())
        if (!code.empty() && codeOf(symbol) == code)
            symbols.push_back(symbol);
    return symbols;
}

std::vector<ZARV::Color> Palette::definedColors() const
{
    std::vector<ZARV::Color> defined;
    for (std::uint8_t symbol : definedSymbols())
        defined.push_back(colors[symbol]);
    return defined;
}

std::vector<std::uint8_t> Palette::definedSymbols() const
{
    std::vector<std::uint8_t> defined;
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        if (!isFree(std::uint8_t(symbol)))
            defined.push_back(std::uint8_t(symbol));
    return defined;
}

std::uint8_t Palette::nearest(const Color& color, const ColorDistance& distance) const
{
    float best = -1.0f;
    std::uint8_t symbol = 0;
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (isFree(std::uint8_t(s)))
            continue;
        const float d = distance(colors[s], color);
        if (best < 0.0f || d < best) {
            best = d;
            symbol = std::uint8_t(s);
        }
    }
    return symbol;
}

void PaletteLineException::writeMessage(std::ostream& out) const
{
    out << source << ", line " << line << ": ";
    fault->writeMessage(out);
}

namespace {

// One entry: the symbol byte, whitespace, three unsigned decimal numbers
// (digits and full stops, no sign, no exponent) separated by whitespace, and
// after whitespace an optional name, the rest of the line without its
// surrounding whitespace.
class EntryScanner {
public:
    explicit EntryScanner(const std::string& line) : line(line) {}

    // False when the line is no entry; a number that is not a float throws,
    // but only once the whole line has the form of an entry.
    bool scan(std::uint8_t& symbol, Color& color, std::string& name)
    {
        if (line.empty())
            return false;
        symbol = std::uint8_t(line[0]);
        at = 1;
        readEncodedSymbol(symbol);
        std::size_t starts[3], ends[3];
        for (unsigned c = 0; c < 3; ++c) {
            if (!skipWhitespace())
                return false;
            starts[c] = at;
            while (at < line.size() && ((line[at] >= '0' && line[at] <= '9') || line[at] == '.'))
                ++at;
            if (at == starts[c])
                return false;
            ends[c] = at;
        }
        if (at < line.size() && !skipWhitespace())
            return false;
        float components[3];
        for (unsigned c = 0; c < 3; ++c)
            components[c] = Text::convert<float>(line.substr(starts[c], ends[c] - starts[c]));
        std::size_t end = line.size();
        while (end > at && isWhitespace(line[end - 1]))
            --end;
        color = Color(components[0], components[1], components[2]);
        name.assign(line, at, end - at);
        return true;
    }

private:
    // A symbol saved as UTF-8 by an editor, whose bytes stand before the first
    // whitespace: a Latin-1 character is read as its byte, any other refused.
    void readEncodedSymbol(std::uint8_t& symbol)
    {
        const std::size_t length = Text::utf8Length(line);
        if (length < 2 || length >= line.size() || !isWhitespace(line[length]))
            return;
        if (length > 2 || symbol > 0xC3)
            throw RefusedSymbolException("symbol " + line.substr(0, length) +
                                         " takes more than one byte; symbols are single bytes, so save the palette "
                                         "in Latin-1 (ISO 8859-1) and use its characters only. ");
        symbol = std::uint8_t((symbol & 0x03) << 6 | (std::uint8_t(line[1]) & 0x3F));
        at = 2;
    }

    // True when at least one whitespace byte was skipped.
    bool skipWhitespace()
    {
        const std::size_t start = at;
        while (at < line.size() && isWhitespace(line[at]))
            ++at;
        return at > start;
    }

    const std::string& line;
    std::size_t at = 0;
};

// Why a symbol cannot work in a pattern, or empty when it can.
std::string unusableSymbol(std::uint8_t symbol)
{
    switch (symbol) {
    case '.': return "symbol . cannot be used: a pattern marks an empty cell with it. ";
    case ' ': return "the blank cannot be a symbol: hex patterns put blanks between their cells. ";
    case '\0': return "the zero byte cannot be a symbol: text tools end a line at it. ";
    default: return "";
    }
}

bool isBlank(const std::string& line)
{
    for (const char c : line)
        if (!isWhitespace(c))
            return false;
    return true;
}

} // namespace

std::string shownSymbol(std::uint8_t symbol)
{
    if (symbol < 0x80)
        return Text::escaped(std::string(1, char(symbol)));
    // Messages are UTF-8; the byte means its Latin-1 character.
    return std::string{char(0xC0 | symbol >> 6), char(0x80 | (symbol & 0x3F))};
}

void RefusedSymbolException::writeMessage(std::ostream& out) const { out << reason; }

bool readPalette(ReadStream& stream, Palette& palette, const std::string& source,
                 const std::function<void(const std::string&)>& warn)
{
    palette.clear();
    LineReader lines(stream);
    std::string line, name;
    std::uint64_t number = 0, definedAt[256] = {}, firstBlank = 0;
    std::string blank;
    while (lines.next(line)) {
        ++number;
        // Blank lines may end the file, as editors leave them.
        if (isBlank(line)) {
            if (!firstBlank) {
                firstBlank = number;
                blank = line;
            }
            continue;
        }
        if (firstBlank)
            throw PaletteLineException(source, firstBlank, ParseException(Text::excerpt(blank), "palette entry"));
        std::uint8_t symbol;
        Color color;
        try {
            if (!EntryScanner(line).scan(symbol, color, name))
                throw PaletteLineException(source, number, ParseException(Text::excerpt(line), "palette entry"));
        } catch (const Text::ConversionException& e) {
            throw PaletteLineException(source, number, Text::ConversionException(Text::excerpt(e.text), e.type));
        } catch (const RefusedSymbolException& e) {
            throw PaletteLineException(source, number, e);
        }
        if (!unusableSymbol(symbol).empty())
            throw PaletteLineException(source, number, RefusedSymbolException(unusableSymbol(symbol)));
        if (definedAt[symbol] && warn)
            warn(source + ", line " + std::to_string(number) + ": symbol " + shownSymbol(symbol) +
                 " is defined again (line " + std::to_string(definedAt[symbol]) + "); the later colour is used");
        definedAt[symbol] = number;
        palette.set(symbol, color, name);
    }
    return true;
}

void writePalette(const Palette& palette, WriteStream& stream)
{
    // A new writer ends lines with a line feed.
    TextWriter writer(stream);
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (palette.isFree(std::uint8_t(s)))
            continue;
        const Color color = palette.colorOf(std::uint8_t(s));
        writer << char(s) << ' ' << color.red() << ' ' << color.green() << ' ' << color.blue();
        if (!palette.nameOf(std::uint8_t(s)).empty())
            writer << ' ' << palette.nameOf(std::uint8_t(s));
        writer << EndOfLine;
    }
}

} // namespace Quilto
