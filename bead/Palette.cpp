/*
 * Keeps a bead range as a table indexed by symbol byte, and converts it from and to a text format
 * with one line per statement or entry. A bitmap of free symbols decides which slots count;
 * lookups and searches skip the free ones. On reading, each line is tried as a statement first,
 * then scanned as an entry, checked for a usable symbol, relieved of its finish and stored with
 * set. Parsing helpers report faults by exception, and the reader adds the source and line number.
 * Writing emits the same forms in ascending byte order.
 */
#include "bead/Palette.h"

#include "bead/LineReader.h"

#include "framework/core/Convert.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/Excerpt.h"

#include <algorithm>
#include <ostream>

namespace Quilto {

using namespace ZARV;

const std::vector<std::string>& beadFinishes()
{
    // The first finish is the default: set stores it as an empty string and finishOf turns that
    // back into this element. Another finish put first would change what beads without a stated
    // finish are.
    static const std::vector<std::string> finishes = {"solid", "translucent", "neon",   "glow",
                                                      "pearl", "metallic",    "glitter"};
    return finishes;
}

bool isBeadFinish(std::string_view name)
{
    const std::vector<std::string>& finishes = beadFinishes();
    // The match is exact, so "Glow" or "glow " is no finish.
    return std::find(finishes.begin(), finishes.end(), name) != finishes.end();
}

void Palette::clear()
{
    title.clear();
    pitchMillimetres = 0.0f;
    boardPegs = 0;
    // A set bit means the symbol is free, so all ones leaves no bead defined.
    for (std::uint32_t& word : free)
        word = 0xFFFFFFFFu;
    for (Color& color : colors)
        color = Color(0.0f, 0.0f, 0.0f);
    for (std::string& name : names)
        name.clear();
    for (std::string& finish : finishes)
        finish.clear();
}

void Palette::set(std::uint8_t symbol, const Color& color, std::string name, std::string finish)
{
    // The quotient picks the word and the remainder the bit: 'A' is 65, so word 2, bit 1.
    free[symbol / 32] &= ~(1u << (symbol % 32));
    colors[symbol] = color;
    names[symbol] = std::move(name);
    // The default finish is kept as empty, so hasFinishes can tell by emptiness alone whether a
    // bead has a special one.
    finishes[symbol] = finish == beadFinishes()[0] ? std::string() : std::move(finish);
}

const std::string& Palette::finishOf(std::uint8_t symbol) const
{
    return finishes[symbol].empty() ? beadFinishes()[0] : finishes[symbol];
}

bool Palette::hasFinishes() const
{
    for (std::uint8_t symbol : definedSymbols())
        if (!finishes[symbol].empty())
            return true;
    return false;
}

namespace {

// Blank, tab, line feed, carriage return and the zero byte.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

} // namespace

// The code is the name up to its first whitespace: "H55 Green" gives "H55", and an empty name an
// empty code. The view points into the stored name, so it must not outlive a change to that name.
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
    // Beads without a name have an empty code; without the test for an empty argument, asking for
    // "" would return them all. Several symbols may share a code and come back in ascending order.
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
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would never end.
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        if (!isFree(std::uint8_t(symbol)))
            defined.push_back(std::uint8_t(symbol));
    return defined;
}

std::uint8_t Palette::nearest(const Color& color, const ColorDistance& distance) const
{
    // A negative best means that no bead has been weighed yet. With no symbol defined the result
    // is 0, which a caller cannot tell from a found symbol 0.
    float best = -1.0f;
    std::uint8_t symbol = 0;
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (isFree(std::uint8_t(s)))
            continue;
        const float d = distance(colors[s], color);
        // The strict comparison keeps the earlier bead on a tie, so the smaller byte wins.
        // NearestBead relies on the same rule.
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
        // May replace the symbol and move the position on by one byte, so it has to run before the
        // first whitespace is looked for.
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
        // The third number must be followed by whitespace or the end of the line, so "A 1 0 0x" is
        // refused. Afterwards the position stands at the name's first byte, or at the end when
        // there is none.
        if (at < line.size() && !skipWhitespace())
            return false;
        float components[3];
        for (unsigned c = 0; c < 3; ++c)
            components[c] = Text::convert<float>(line.substr(starts[c], ends[c] - starts[c]));
        std::size_t end = line.size();
        while (end > at && isWhitespace(line[end - 1]))
            --end;
        color = Color(components[0], components[1], components[2]);
        // Assigned even when empty, since the caller reuses the string and would otherwise carry
        // over the previous entry's name.
        name.assign(line, at, end - at);
        return true;
    }

private:
    // A symbol saved as UTF-8 by an editor, whose bytes stand before the first
    // whitespace: a Latin-1 character is read as its byte, any other refused.
    void readEncodedSymbol(std::uint8_t& symbol)
    {
        const std::size_t length = Text::utf8Length(line);
        // A single byte followed by whitespace, plain ASCII or already Latin-1, is left as it was
        // read.
        if (length < 2 || length >= line.size() || !isWhitespace(line[length]))
            return;
        // Two-byte sequences led by 0xC2 or 0xC3 cover U+0080 to U+00FF, the upper half of
        // Latin-1. A higher lead byte means a character that has no single byte there.
        if (length > 2 || symbol > 0xC3)
            throw RefusedSymbolException("symbol " + line.substr(0, length) +
                                         " takes more than one byte; symbols are single bytes, so save the palette "
                                         "in Latin-1 (ISO 8859-1) and use its characters only. ");
        // For é, the bytes C3 A9 give 3 << 6 = C0 from the lead byte and 29 from the second,
        // together E9.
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

    // Held by reference, so the line must outlive the scanner.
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

// A name may end in its bead's finish in brackets, "H55 Green (Glow in the
// Dark) [glow]"; other brackets stay part of the name.
std::string takeFinish(std::string& name)
{
    if (name.empty() || name.back() != ']')
        return {};
    const std::size_t open = name.rfind('[');
    // The bracket must open the name or follow whitespace, so "Green[glow]" stays a plain name.
    if (open == std::string::npos || (open > 0 && !isWhitespace(name[open - 1])))
        return {};
    // The closing bracket is the last byte, so the length cannot go below zero. "Red [glow]" has
    // 10 bytes and its bracket at 4, which leaves 10 - 4 - 2 = 4 bytes, "glow".
    std::string finish = name.substr(open + 1, name.size() - open - 2);
    // An unknown word in brackets is no error; the name is left untouched.
    if (!isBeadFinish(finish))
        return {};
    std::size_t end = open;
    while (end > 0 && isWhitespace(name[end - 1]))
        --end;
    name.resize(end);
    return finish;
}

// "title: Hama midi (5 mm)", "pitch: 5 mm" and "board: 29" state what a range
// is; no entry can start so, its symbol being followed by a letter. False for
// any other line.
bool readStatement(const std::string& line, Palette& palette)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    // The key must start the line and touch the colon: "Title:" and "title :" are not statements
    // and go on to the entry scanner. A repeated statement replaces the earlier value.
    const std::string key = line.substr(0, colon);
    if (key != "title" && key != "pitch" && key != "board")
        return false;
    std::size_t start = colon + 1, end = line.size();
    while (start < end && isWhitespace(line[start]))
        ++start;
    while (end > start && isWhitespace(line[end - 1]))
        --end;
    std::string value = line.substr(start, end - start);
    if (key == "title") {
        palette.title = value;
        return true;
    }
    if (key == "pitch") {
        // Strips the unit and the blanks before it: in "5 mm" the search backwards from index 1
        // stops at the 5 and leaves "5". The size test keeps size - 3 from wrapping below zero.
        if (value.size() > 2 && value.compare(value.size() - 2, 2, "mm") == 0)
            value.resize(value.find_last_not_of(" \t", value.size() - 3) + 1);
        const float pitch = Text::convert<float>(value);
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        // Zero is refused because it stands for an unstated pitch.
        if (!(pitch > 0.0f && pitch <= 100.0f))
            throw ParseException(Text::excerpt(line), "pitch from 0 to 100 mm");
        palette.pitchMillimetres = pitch;
        return true;
    }
    const unsigned board = Text::convert<unsigned>(value);
    if (board == 0 || board > 1000)
        throw ParseException(Text::excerpt(line), "board side from 1 to 1000 pegs");
    palette.boardPegs = board;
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

// Returns true or throws. The palette is cleared first and filled line by line, so after an
// exception it holds what stood before the faulty line.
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
            // Line numbers start at 1, so 0 means no blank line so far. A blank line becomes a
            // fault only when another line follows, and the message then points at the blank one.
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
        // The helpers know neither source nor line number, so their exceptions are wrapped here
        // with both.
        try {
            if (readStatement(line, palette))
                continue;
            if (!EntryScanner(line).scan(symbol, color, name))
                throw PaletteLineException(source, number, ParseException(Text::excerpt(line), "palette entry"));
        } catch (const Text::ConversionException& e) {
            throw PaletteLineException(source, number, Text::ConversionException(Text::excerpt(e.text), e.type));
        } catch (const RefusedSymbolException& e) {
            throw PaletteLineException(source, number, e);
        } catch (const ParseException& e) {
            throw PaletteLineException(source, number, e);
        }
        if (!unusableSymbol(symbol).empty())
            throw PaletteLineException(source, number, RefusedSymbolException(unusableSymbol(symbol)));
        // A zero in definedAt means not yet defined. The callback may be empty, in which case a
        // repeated symbol passes silently; set then replaces its colour, name and finish.
        if (definedAt[symbol] && warn)
            warn(source + ", line " + std::to_string(number) + ": symbol " + shownSymbol(symbol) +
                 " is defined again (line " + std::to_string(definedAt[symbol]) + "); the later colour is used");
        definedAt[symbol] = number;
        // Shortens the name in place, so it has to be done before the name is passed to set.
        std::string finish = takeFinish(name);
        palette.set(symbol, color, name, std::move(finish));
    }
    return true;
}

void writePalette(const Palette& palette, WriteStream& stream)
{
    // A new writer ends lines with a line feed.
    TextWriter writer(stream);
    // Title, pitch and board are left out while they hold the values clear gives them, so reading
    // the output leaves them unstated too.
    if (!palette.title.empty())
        writer << "title: " << palette.title << EndOfLine;
    if (palette.pitchMillimetres > 0.0f)
        writer << "pitch: " << palette.pitchMillimetres << " mm" << EndOfLine;
    if (palette.boardPegs > 0)
        writer << "board: " << palette.boardPegs << EndOfLine;
    for (std::uint32_t s = 0; s < 256; ++s) {
        if (palette.isFree(std::uint8_t(s)))
            continue;
        const Color color = palette.colorOf(std::uint8_t(s));
        // The symbol goes out as its raw byte, not as UTF-8, so symbols from 0x80 up make the file
        // Latin-1.
        writer << char(s) << ' ' << color.red() << ' ' << color.green() << ' ' << color.blue();
        if (!palette.nameOf(std::uint8_t(s)).empty())
            writer << ' ' << palette.nameOf(std::uint8_t(s));
        // The default finish is left out, and any other is written in the bracketed form
        // takeFinish recognises.
        if (palette.finishOf(std::uint8_t(s)) != beadFinishes()[0])
            writer << " [" << palette.finishOf(std::uint8_t(s)) << ']';
        writer << EndOfLine;
    }
}

} // namespace Quilto
