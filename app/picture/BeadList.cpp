#include "app/picture/BeadList.h"

namespace Quilto {

bool readBeadList(const std::string& list, const Palette& palette, std::bitset<256>& listed, std::string& unknown)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        start = end + 1;
        // A lone blank is a symbol; blanks around anything longer are not part of it.
        if (item.size() > 1) {
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
        }
        if (item.empty())
            continue;
        if (item.size() == 1 && !palette.isFree(std::uint8_t(item[0]))) {
            listed.set(std::uint8_t(item[0]));
            continue;
        }
        const std::vector<std::uint8_t> symbols = palette.symbolsOfCode(item);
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
    for (std::uint8_t symbol : palette.definedSymbols())
        if (kept.test(symbol))
            result.set(symbol, palette.colorOf(symbol), palette.nameOf(symbol));
    return result;
}

} // namespace Quilto
