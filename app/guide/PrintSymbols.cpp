#include "app/guide/PrintSymbols.h"

#include "app/guide/GuidePage.h"

namespace Quilto {

namespace {

const std::string digits = "23456789";
const std::string capitals = "ACDEFHJKLMNPRTUX";

} // namespace

const std::string& printGlyphs()
{
    // No shape a spreadsheet reads as the start of a formula.
    static const std::string glyphs = digits + capitals + "#%?*^";
    return glyphs;
}

PrintSymbols::PrintSymbols(const std::vector<ShoppingList::Entry>& mostUsedFirst, bool paletteSymbols)
{
    for (unsigned s = 0; s < 256; ++s)
        labels[s] = symbolText(std::uint8_t(s));
    if (paletteSymbols)
        return;
    const std::string& glyphs = printGlyphs();
    std::size_t next = 0;
    for (const ShoppingList::Entry& entry : mostUsedFirst) {
        if (next < glyphs.size()) {
            labels[entry.symbol] = std::string(1, glyphs[next]);
        } else {
            // A capital and a digit or capital: 384 labels, more than there are bytes.
            const std::size_t pair = next - glyphs.size();
            const std::string seconds = digits + capitals;
            labels[entry.symbol] = std::string(1, capitals[pair / seconds.size()]) + seconds[pair % seconds.size()];
        }
        ++next;
    }
}

} // namespace Quilto
