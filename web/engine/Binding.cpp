// The engine's jobs for JavaScript. Strings that carry file bytes (pattern
// texts, symbols) cross as one character per byte; names and messages as
// UTF-8 text. A refusal comes back as {failed: message}, never as an
// exception, which JavaScript could not read.

#include "app/engine/BuiltinResources.h"
#include "app/guide/GuideLayout.h"
#include "app/guide/ShoppingList.h"
#include "web/engine/PatternJobs.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <functional>
#include <map>

namespace Quilto::Web {

namespace {

using emscripten::val;

val text(const std::string& utf8)
{
    static const val decoder = val::global("TextDecoder").new_(std::string("utf-8"));
    return decoder.call<val>("decode", val(emscripten::typed_memory_view(utf8.size(), utf8.data())));
}

val guarded(const std::function<val()>& job)
{
    try {
        return job();
    } catch (const JobFailure& failure) {
        val result = val::object();
        result.set("failed", text(failure.message));
        return result;
    }
}

Palette chosenPalette(const std::string& name, const std::string& content)
{
    return name.empty() ? paletteFromText(content, "palette") : builtinPalette(name);
}

int channel(float component) { return int(std::lround(std::fmin(std::fmax(component, 0.0f), 1.0f) * 255)); }

val colourOf(const Palette& palette, std::uint8_t symbol)
{
    val colour = val::object();
    colour.set("symbol", std::string(1, char(symbol)));
    const std::string& name = palette.nameOf(symbol);
    const std::string code(palette.codeOf(symbol));
    const std::size_t rest = name.find_first_not_of(" \t", code.size());
    colour.set("code", text(code));
    colour.set("name", text(rest == std::string::npos ? "" : name.substr(rest)));
    colour.set("finish", std::string("solid"));
    const ZARV::Color rgb = palette.colorOf(symbol);
    val channels = val::array();
    channels.call<void>("push", channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()));
    colour.set("rgb", channels);
    return colour;
}

val builtinNames()
{
    val names = val::array();
    for (const std::string& name : BuiltinResources().names())
        names.call<void>("push", text(name));
    return names;
}

val paletteColours(const std::string& name, const std::string& content)
{
    return guarded([&] {
        const Palette palette = chosenPalette(name, content);
        val colours = val::array();
        for (const std::uint8_t symbol : palette.definedSymbols())
            colours.call<void>("push", colourOf(palette, symbol));
        val result = val::object();
        result.set("colors", colours);
        return result;
    });
}

val openPattern(const std::string& content)
{
    return guarded([&] {
        const BeadPattern pattern = patternFromText(content);
        val result = val::object();
        result.set("pattern", patternText(pattern));
        result.set("type", std::string(patternTypeNames[pattern.type()]));
        result.set("layers", pattern.layerCount());
        return result;
    });
}

val cellAtPixel(const std::string& content, float scale, double x, double y, std::uint32_t layer)
{
    return guarded([&] {
        const std::optional<CellAddress> cell = cellAt(patternFromText(content), layer, scale, x, y);
        if (!cell)
            return val::null();
        val result = val::object();
        result.set("layer", cell->layer);
        result.set("row", cell->row);
        result.set("column", cell->column);
        return result;
    });
}

val paintCells(const std::string& content, const val& cells, const std::string& symbol)
{
    return guarded([&] {
        BeadPattern pattern = patternFromText(content);
        std::vector<CellAddress> addresses;
        const unsigned count = cells["length"].as<unsigned>();
        for (unsigned i = 0; i < count; ++i) {
            const val cell = cells[i];
            addresses.push_back({cell["layer"].as<std::uint32_t>(), cell["row"].as<std::uint32_t>(),
                                 cell["column"].as<std::uint32_t>()});
        }
        if (symbol.size() != 1)
            throw JobFailure{"A symbol is one character."};
        paint(pattern, addresses, symbol[0]);
        val result = val::object();
        result.set("pattern", patternText(pattern));
        return result;
    });
}

val recolorPattern(const std::string& content, const std::string& name, const std::string& paletteText,
                   const val& replace)
{
    return guarded([&] {
        BeadPattern pattern = patternFromText(content);
        std::vector<std::pair<std::string, std::string>> pairs;
        const unsigned count = replace["length"].as<unsigned>();
        for (unsigned i = 0; i < count; ++i)
            pairs.emplace_back(replace[i][0].as<std::string>(), replace[i][1].as<std::string>());
        recolor(pattern, chosenPalette(name, paletteText), pairs);
        val result = val::object();
        result.set("pattern", patternText(pattern));
        return result;
    });
}

// The shopping list of the guide: totals, and the beads of each of its boards.
val patternCounts(const std::string& content, const std::string& name, const std::string& paletteText)
{
    return guarded([&] {
        const Palette palette = chosenPalette(name, paletteText);
        std::vector<NamedPattern> patterns{{"pattern", patternFromText(content)}};
        ShoppingList list(palette);
        val boards = val::array();
        std::size_t boardCount = 0;
        for (const GuideSection& section : layoutSections(patterns, GuideSettings()))
            for (const GuideBoard& board : section.boards) {
                list.addBoard(board.label);
                for (const GuidePeg& peg : board.pegs)
                    list.add(peg.symbol);
                val label = val::object();
                label.set("label", text(board.label));
                boards.call<void>("push", label);
                ++boardCount;
            }
        std::vector<std::map<std::uint8_t, std::uint64_t>> perBoard(boardCount);
        for (std::size_t board = 0; board < boardCount; ++board)
            for (const ShoppingList::Entry& entry : list.boardEntries(board))
                perBoard[board][entry.symbol] = entry.count;
        val colours = val::array();
        for (const ShoppingList::Entry& entry : list.entries()) {
            val colour = colourOf(palette, entry.symbol);
            colour.set("total", double(entry.count));
            val counts = val::array();
            for (const auto& board : perBoard) {
                const auto found = board.find(entry.symbol);
                counts.call<void>("push", double(found == board.end() ? 0 : found->second));
            }
            colour.set("perBoard", counts);
            colours.call<void>("push", colour);
        }
        val result = val::object();
        result.set("colors", colours);
        result.set("boards", boards);
        return result;
    });
}

} // namespace

EMSCRIPTEN_BINDINGS(quilto)
{
    emscripten::function("builtinNames", &builtinNames);
    emscripten::function("paletteColours", &paletteColours);
    emscripten::function("openPattern", &openPattern);
    emscripten::function("cellAt", &cellAtPixel);
    emscripten::function("paint", &paintCells);
    emscripten::function("recolor", &recolorPattern);
    emscripten::function("counts", &patternCounts);
}

} // namespace Quilto::Web
