#include "app/guide/ShoppingList.h"

#include "bead/BeadPattern.h"
#include "framework/core/Hexadecimal.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

namespace {

// Quoted when a comma, a quote or a line end would break the field.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    return quoted + "\"";
}

std::string channel(float component)
{
    return std::to_string(int(std::lround(std::clamp(component, 0.0f, 1.0f) * 255)));
}

// Printable ASCII as itself in quotes, any other byte in hexadecimal.
std::string symbolName(std::uint8_t symbol)
{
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
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) { return a.count > b.count; });
    return result;
}

std::uint64_t ShoppingList::beads() const
{
    std::uint64_t sum = 0;
    for (std::uint32_t s = 0; s < 256; ++s)
        if (!palette.isFree(std::uint8_t(s)))
            sum += total[s];
    return sum;
}

void ShoppingList::writeCsv(ZARV::WriteStream& stream) const
{
    std::string text = "symbol,name,red,green,blue,total";
    for (const Board& board : boards)
        text += "," + csvField(board.label);
    text += "\r\n";
    for (const Entry& entry : entries()) {
        text += csvField(std::string(1, char(entry.symbol))) + ",";
        if (entry.defined) {
            const ZARV::Color colour = palette.colorOf(entry.symbol);
            text += csvField(palette.nameOf(entry.symbol)) + "," + channel(colour.red()) + "," +
                    channel(colour.green()) + "," + channel(colour.blue());
        } else
            text += "not in the palette,,,";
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
    for (const Entry& entry : entries())
        if (!entry.defined)
            list += (list.empty() ? "" : ", ") + symbolName(entry.symbol) + " (" + std::to_string(entry.count) +
                    (entry.count == 1 ? " cell)" : " cells)");
    if (list.empty())
        return "";
    return "Warning: the palette " + paletteName + " has no colour for " + list + "; " + consequence + ".";
}

} // namespace Quilto
