/*
 * Swaps beads in a finished pattern. The swap list is first turned into a table with one entry for
 * each symbol, then every cell of every layer is looked up in it once. Swaps therefore do not
 * chain: A=B,B=A exchanges the two.
 */
#include "app/engine/RecolorJob.h"

#include "app/engine/NamedInputs.h"

#include <array>

namespace Quilto {

namespace {

// The symbols a side of a swap names: a symbol of the palette, else its code.
std::vector<std::uint8_t> named(const Palette& palette, const std::string& text)
{
    if (text.size() == 1 && !palette.isFree(std::uint8_t(text[0])))
        return {std::uint8_t(text[0])};
    return palette.symbolsOfCode(text);
}

} // namespace

BeadPattern RecolorJob::run()
{
    const NamedInputs inputs(host);
    const Palette palette = inputs.palette(options.palette);
    BeadPattern pattern = inputs.pattern(options.pattern);
    std::array<char, 256> into;
    // Symbols that no swap names map to themselves.
    for (unsigned s = 0; s < 256; ++s)
        into[s] = char(s);
    std::size_t start = 0;
    while (start <= options.replace.size()) {
        const std::size_t end = std::min(options.replace.find(',', start), options.replace.size());
        const std::string item = options.replace.substr(start, end - start);
        start = end + 1;
        // The search starts at 1 so that '=' can itself be the symbol replaced, as in ==A. An
        // empty item, such as a trailing comma leaves, finds no '=' and is refused.
        const std::size_t equals = item.find('=', 1);
        if (equals == std::string::npos || equals + 1 == item.size())
            throw Failure("--replace: " + item + " is no swap; write it as A=B, a symbol or code for another");
        const std::string from = item.substr(0, equals), to = item.substr(equals + 1);
        // A single character is taken as it stands, so a symbol in the pattern that the palette
        // lacks can still be replaced.
        const std::vector<std::uint8_t> sources =
            from.size() == 1 ? std::vector<std::uint8_t>{std::uint8_t(from[0])} : named(palette, from);
        const std::vector<std::uint8_t> targets = named(palette, to);
        if (sources.empty())
            throw Failure("--replace: " + from + " is not a symbol or code of " + options.palette);
        if (targets.empty())
            throw Failure("--replace: " + to + " is not a symbol or code of " + options.palette +
                          "; a bead can only become one of the palette's");
        // A code may name several symbols: all of them are replaced, but by the first target only.
        // A later swap of the same source wins.
        for (std::uint8_t source : sources)
            into[source] = char(targets.front());
    }
    std::uint64_t changed = 0;
    for (std::uint32_t k = 0; k < pattern.layerCount(); ++k)
        for (LayerCursor cell = pattern.cursor(k); !cell.atEnd(); cell.next()) {
            const char swapped = into[std::uint8_t(cell.symbol())];
            changed += swapped != cell.symbol();
            cell.symbol() = swapped;
        }
    if (host.warn)
        host.warn("recolor: " + std::to_string(changed) + (changed == 1 ? " bead" : " beads") + " swapped");
    return pattern;
}

} // namespace Quilto
