/*
 * Reads comma-separated lists of beads or finishes into a set of symbol bits, and cuts a palette
 * down to such a set. The two readers add bits and clear none, so several lists can go into one
 * set. They stop at the first item they cannot place and hand it back in unknown; bits set before
 * that item stay set.
 */
#include "app/picture/BeadList.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace Quilto {

namespace {

// The items of a comma-separated list as written, empty ones included.
std::vector<std::string> listItems(const std::string& list)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // start may equal the size once more, which yields the empty item after a final comma: "a,"
    // gives "a" and "". An empty list gives one empty item.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The symbols whose code is the text in any letter case.
std::vector<std::uint8_t> symbolsOfCodeInAnyCase(const Palette& palette, const std::string& text)
{
    std::vector<std::uint8_t> symbols;
    // An empty text is kept from matching the beads that have no code.
    for (std::uint8_t symbol : palette.definedSymbols())
        if (!text.empty() && lowered(std::string(palette.codeOf(symbol))) == lowered(text))
            symbols.push_back(symbol);
    return symbols;
}

// The code's letters and the value of its digits: "H07" and "h7" are alike.
std::pair<std::string, std::string> codeParts(const std::string& code)
{
    std::string letters, digits;
    for (const char c : lowered(code))
        (c >= '0' && c <= '9' ? digits : letters) += c;
    // Where the digits are all zeros or absent, find gives npos and min makes that their full
    // length. "H00" is thus left with "h" and no digits, the same as "H".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return {letters, digits};
}

} // namespace

std::vector<std::string> nearCodes(const Palette& palette, const std::string& code)
{
    std::vector<std::string> near;
    for (std::uint8_t symbol : palette.definedSymbols()) {
        const std::string other(palette.codeOf(symbol));
        // Beads without a code are passed over, and a code shared by several beads is listed once.
        if (!other.empty() && codeParts(other) == codeParts(code) &&
            std::find(near.begin(), near.end(), other) == near.end())
            near.push_back(other);
    }
    return near;
}

bool readBeadList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown)
{
    for (std::string item : listItems(list)) {
        // A lone blank is a symbol; blanks around anything longer are not part of it.
        if (item.size() > 1) {
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
        }
        if (item.empty())
            continue;
        // A single character is tried as a symbol before it is tried as a code. Letter case is
        // ignored only when symbolsOfCode finds nothing, so its matches shut out codes that differ
        // in case. One code may stand for several symbols, and all of them are listed.
        if (item.size() == 1 && !palette.isFree(std::uint8_t(item[0]))) {
            listed.set(std::uint8_t(item[0]));
            continue;
        }
        std::vector<std::uint8_t> symbols = palette.symbolsOfCode(item);
        if (symbols.empty())
            symbols = symbolsOfCodeInAnyCase(palette, item);
        if (symbols.empty()) {
            unknown = item;
            return false;
        }
        for (std::uint8_t symbol : symbols)
            listed.set(symbol);
    }
    return true;
}

Palette keptBeads(const Palette& palette, const std::bitset<256>& kept)
{
    Palette result;
    result.title = palette.title;
    result.pitchMillimetres = palette.pitchMillimetres;
    result.boardPegs = palette.boardPegs;
    // Goes through the defined symbols, so a bit in kept for a free symbol has no effect. The
    // beads keep their symbols.
    for (std::uint8_t symbol : palette.definedSymbols())
        if (kept.test(symbol))
            result.set(symbol, palette.colorOf(symbol), palette.nameOf(symbol), palette.finishOf(symbol));
    return result;
}

bool readFinishList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown)
{
    for (std::string item : listItems(list)) {
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        for (char& c : item)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (item.empty())
            continue;
        if (item != "all" && !isBeadFinish(item)) {
            unknown = item;
            return false;
        }
        // A known finish that no bead has sets nothing and is still no error.
        for (std::uint8_t symbol : palette.definedSymbols())
            if (item == "all" || palette.finishOf(symbol) == item)
                listed.set(symbol);
    }
    return true;
}

} // namespace Quilto
