/*
 * Counts cells by symbol byte and reports the counts as sorted lists, a CSV table and a warning. A
 * cell counts in the total and on the latest board, so addBoard must come before the cells of that
 * board. The table and the warning both start from the sorted entries, which mark the symbols the
 * palette lacks. The palette is held by reference and asked again at each report, so it must
 * outlive the list. Titles, labels, codes and names pass through utf8Text and then csvField on
 * their way into the table.
 */
#include "app/guide/ShoppingList.h"

#include "app/guide/GuidePage.h"
#include "bead/BeadPattern.h"
#include "framework/core/Hexadecimal.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Quilto {

namespace {

// Quoted when a comma, a quote or a line end would break the field; what a
// spreadsheet would run as a formula starts with an apostrophe.
std::string csvField(std::string text)
{
    // The apostrophe goes in before the quoting and so ends up inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
        text.insert(0, 1, '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // A quote within the text is doubled, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    return quoted + "\"";
}

void appendUtf8(std::string& text, std::uint32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | code >> 6);
        text += char(0x80 | (code & 0x3F));
    } else {
        // Three bytes reach up to 0xFFFF, enough for the table in utf8Text, whose highest code is
        // 0x2122. The euro sign, 0x20AC, becomes 0xE2 0x82 0xAC.
        text += char(0xE0 | code >> 12);
        text += char(0x80 | (code >> 6 & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

bool isUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length of the sequence by its first byte, or 0 for a byte that cannot start one:
        // continuation bytes, 0xC0 and 0xC1, which could only begin overlong forms, and 0xF5 and
        // above, beyond the range of Unicode.
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        // Tested before the loop below, so that a sequence cut off by the end of the text fails
        // without a read past it.
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// UTF-8 as it is; other text as the guide's fonts read it, Windows-1252.
std::string utf8Text(const std::string& text)
{
    // One byte that does not fit makes the whole text count as Windows-1252. A lone 0xE9 announces
    // three bytes, fails the test and is written as 0xC3 0xA9.
    if (isUtf8(text))
        return text;
    // 0x80 to 0x9F; the five unused codes become "?".
    static const std::uint16_t high[32] = {0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, '?',    0x017D, '?',
                                           '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178};
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        appendUtf8(result, byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte);
    }
    return result;
}

std::string channel(float component)
{
    // Clamping first keeps components outside 0 to 1 at 0 or 255. A component of 0.5 gives 127.5,
    // which rounds to 128.
    return std::to_string(int(std::lround(std::clamp(component, 0.0f, 1.0f) * 255)));
}

// Printable ASCII as itself in quotes, any other byte in hexadecimal.
std::string symbolName(std::uint8_t symbol)
{
    // The space is left to the hexadecimal form and shows as 0x20.
    if (symbol > 32 && symbol < 127)
        return "\"" + std::string(1, char(symbol)) + "\"";
    return hexSymbol(symbol);
}

} // namespace

std::string hexSymbol(std::uint8_t symbol) { return ZARV::hexadecimal(symbol, 2); }

void ShoppingList::addBoard(const std::string& label) { boards.push_back({label, {}}); }

void ShoppingList::add(std::uint8_t symbol)
{
    ++total[symbol];
    if (!boards.empty())
        ++boards.back().counts[symbol];
}

void ShoppingList::addCells(BeadPattern& pattern)
{
    for (std::uint32_t k = 0; k < pattern.layerCount(); ++k)
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next())
            add(static_cast<std::uint8_t>(cell.symbol()));
}

std::vector<ShoppingList::Entry> ShoppingList::sorted(const Counts& counts) const
{
    std::vector<Entry> result;
    for (std::uint32_t s = 0; s < 256; ++s) {
        const bool defined = !palette.isFree(std::uint8_t(s));
        if (counts[s] > 0 && (defined || s != '.'))
            result.push_back({std::uint8_t(s), defined, counts[s]});
    }
    // Stable, so that equal counts keep the byte order of the loop above.
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) { return a.count > b.count; });
    return result;
}

std::uint64_t ShoppingList::beads() const
{
    // Can be less than the sum over entries(), which also holds the symbols the palette lacks.
    std::uint64_t sum = 0;
    for (std::uint32_t s = 0; s < 256; ++s)
        if (!palette.isFree(std::uint8_t(s)))
            sum += total[s];
    return sum;
}

void ShoppingList::writeCsv(ZARV::WriteStream& stream, const std::string& title,
                            const std::function<std::string(std::uint8_t)>& label) const
{
    // The title's row has as many fields as the others.
    std::string text = csvField(utf8Text(title)) + std::string(7 + boards.size(), ',') + "\r\n";
    // Eight fixed columns, hence the seven commas in the title's row plus one per board. A new
    // column needs one more comma there and a field in both branches below.
    text += "symbol,code,name,finish,red,green,blue,total";
    for (const Board& board : boards)
        text += "," + csvField(utf8Text(board.label));
    text += "\r\n";
    for (const Entry& entry : entries()) {
        text += csvField(utf8Text(label(entry.symbol))) + ",";
        // Both branches fill the six columns from code to blue. For an undefined symbol all but
        // the name stay empty, and the five commas keep the counts under their headings.
        if (entry.defined) {
            const ZARV::Color colour = palette.colorOf(entry.symbol);
            const std::string& name = palette.nameOf(entry.symbol);
            const std::string code(palette.codeOf(entry.symbol));
            // The name is taken to begin with the code, which has its own column: "H07 Red" with
            // the code "H07" leaves "Red". A name that is nothing but its code gives an empty
            // field.
            const std::size_t rest = name.find_first_not_of(" \t", code.size());
            text += csvField(utf8Text(code)) + "," +
                    csvField(utf8Text(rest == std::string::npos ? std::string() : name.substr(rest))) + "," +
                    palette.finishOf(entry.symbol) + "," + channel(colour.red()) + "," + channel(colour.green()) + "," +
                    channel(colour.blue());
        } else
            text += ",not in the palette,,,,";
        text += "," + std::to_string(entry.count);
        for (const Board& board : boards)
            text += "," + std::to_string(board.counts[entry.symbol]);
        text += "\r\n";
    }
    stream.write(text.data(), text.size());
}

std::string ShoppingList::undefinedWarning(const std::string& paletteName, const std::string& consequence) const
{
    std::string list;
    // An item reads like "A" (1 cell) or 0xE9 (12 cells). The consequence follows a semicolon and
    // gets its full stop below, so it is passed without one.
    for (const Entry& entry : entries())
        if (!entry.defined)
            list += (list.empty() ? "" : ", ") + symbolName(entry.symbol) + " (" + std::to_string(entry.count) +
                    (entry.count == 1 ? " cell)" : " cells)");
    if (list.empty())
        return "";
    return "Warning: the palette " + paletteName + " has no colour for " + list + "; " + consequence + ".";
}

} // namespace Quilto
