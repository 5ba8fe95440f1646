// The engine's jobs for JavaScript. Strings that carry file bytes (pictures
// as Uint8Array, pattern texts, symbols) cross as one character per byte;
// names and messages as UTF-8 text. A refusal comes back as {failed:
// message}, never as an exception, which JavaScript could not read.

#include "app/engine/Engine.h"
#include "app/guide/GuideLayout.h"
#include "app/guide/ShoppingList.h"
#include "bead/PatternFile.h"
#include "framework/core/ByteReader.h"
#include "framework/core/Exception.h"
#include "framework/core/FixedNotation.h"
#include "framework/stream/CppOutStream.h"
#include "web/engine/PatternJobs.h"
#include "web/engine/WebInputs.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <sstream>
#include <tuple>

namespace Quilto::Web {

namespace {

using emscripten::val;

// The names the page's inputs take; they appear in messages as file names do.
const std::string paletteName = "palette.txt";

// The decoder is made on the first call and kept for later ones. A view is enough here because
// decode builds the JavaScript string before it returns, so nothing refers to utf8 afterwards.
// Malformed UTF-8 becomes replacement characters instead of an exception.
val text(const std::string& utf8)
{
    static const val decoder = val::global("TextDecoder").new_(std::string("utf-8"));
    return decoder.call<val>("decode", val(emscripten::typed_memory_view(utf8.size(), utf8.data())));
}

// The array returned owns a buffer of exactly data.size() bytes, which is why callers can hand
// over its buffer property alone.
val bytes(const std::string& data)
{
    // A copy: the view into the module's memory would not survive its growth.
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(data.size(), data.data())).call<val>("slice");
}

// The bytes of a Uint8Array as the named input, copied in one go (embind's
// own conversion goes byte by byte).
void addBytes(WebInputs& inputs, const std::string& name, const val& array)
{
    const std::size_t size = array["length"].as<std::size_t>();
    auto* room = reinterpret_cast<unsigned char*>(inputs.reserve(name, size));
    // The view is made only after reserve, because an allocation can grow the module's memory and
    // detach views made before it. The room must hold size bytes and stay in place until set
    // returns.
    val(emscripten::typed_memory_view(size, room)).call<void>("set", array);
}

// Turns a JavaScript array into a vector by running item on each element. A missing or null list
// counts as empty, so optional fields need no test by the caller; other values that are not an
// Array, typed arrays included, are refused. Callers name T themselves, since it cannot be deduced
// from a lambda.
template <class T>
std::vector<T> listOf(const val& array, const std::function<T(const val&)>& item)
{
    std::vector<T> items;
    if (array.isUndefined() || array.isNull())
        return items;
    if (!array.isArray())
        throw Failure("A list was expected.");
    const unsigned count = array["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i)
        items.push_back(item(array[i]));
    return items;
}

// The message as the command line prints it, without the spaces and line end after it.
val failed(std::string message)
{
    // Testing for empty first keeps back() valid when a message consists of nothing but spaces and
    // line ends.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    val result = val::object();
    result.set("failed", text(message));
    return result;
}

// Runs a job and turns what it throws into a failed object. The handlers are tried from top to
// bottom, so the catch-all has to stay last. A job returns its val only at its end, so the page
// gets either a whole result or a failure, not a half-filled object.
val guarded(const std::function<val()>& job)
{
    try {
        return job();
    } catch (const Failure& failure) {
        return failed(failure.plain());
    } catch (const ZARV::Exception& error) {
        // The command line's report without the C++ class it names.
        std::ostringstream message;
        error.writeMessage(message);
        return failed(message.str());
    } catch (const std::bad_alloc&) {
        // By now the job's own objects have been destroyed and their memory released, which leaves
        // room to build this message.
        return failed("Not enough memory for this job: try a smaller picture or pegboard.");
    } catch (...) {
        return failed(failureText(std::current_exception()));
    }
}

// The palette argument: a built-in name, or the text of a palette file.
std::string paletteInput(WebInputs& inputs, const val& message)
{
    // A non-empty palette name wins over paletteText; an empty name counts as none. The returned
    // name is what the engine looks up, so for a text it only works with a host made from the same
    // inputs, where the text has been added.
    const val name = message["palette"];
    if (name.isString() && !name.as<std::string>().empty())
        return name.as<std::string>();
    const val content = message["paletteText"];
    if (!content.isString())
        throw Failure("A palette is needed: palette or paletteText.");
    inputs.add(paletteName, content.as<std::string>());
    return paletteName;
}

std::function<void(const std::string&, double)> progressTo(const val& callback)
{
    // Without a callback the result is an empty function, which must be tested before it is
    // called, as show does.
    if (callback.isUndefined() || callback.isNull())
        return {};
    // The lambda holds its own handle to the callback, which keeps the JavaScript function alive
    // as long as the returned function exists.
    return [callback](const std::string& stage, double fraction) { callback(stage, fraction); };
}

// Gives a pattern the text form in which it travels to the page. No pattern is kept here between
// calls: the page sends the text with each request, patternOf parses it again, and an edit returns
// the complete new text.
std::string patternText(const BeadPattern& pattern)
{
    std::ostringstream out;
    ZARV::CppOutStream stream(out);
    writePattern(pattern, stream);
    return out.str();
}

// The file name, if the page sends one, becomes the name of the input and so can appear in
// messages; otherwise it is plain pattern. field says which property holds the text, since
// openPattern receives it as text and the other callers as pattern.
BeadPattern patternOf(const val& message, const char* field = "pattern")
{
    WebInputs inputs;
    const val name = message["fileName"];
    const std::string source = name.isString() ? name.as<std::string>() : "pattern";
    inputs.add(source, message[field].as<std::string>());
    return Engine(inputs.host()).pattern(source);
}

// Clamps before scaling, so values outside 0 to 1 end at 0 or 255, and a NaN becomes 0 because
// fmax prefers the number. Halves round up: 0.5 * 255 = 127.5 gives 128.
int channel(float component) { return int(std::lround(std::fmin(std::fmax(component, 0.0f), 1.0f) * 255)); }

val colourOf(const Palette& palette, std::uint8_t symbol)
{
    val colour = val::object();
    colour.set("symbol", std::string(1, char(symbol)));
    const std::string& name = palette.nameOf(symbol);
    const std::string code(palette.codeOf(symbol));
    // Relies on the name starting with the code. With a code A1 and a name "A1  White", the search
    // starts at index 2 and stops at 4, leaving White. A name that ends after its code gives npos
    // and so an empty name.
    const std::size_t rest = name.find_first_not_of(" \t", code.size());
    colour.set("code", text(code));
    colour.set("name", text(rest == std::string::npos ? "" : name.substr(rest)));
    colour.set("finish", text(palette.finishOf(symbol)));
    const ZARV::Color rgb = palette.colorOf(symbol);
    val channels = val::array();
    channels.call<void>("push", channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()));
    colour.set("rgb", channels);
    return colour;
}

// The pitch as the range's file writes it (2.6, not the float's 2.5999999).
double millimetres(float pitch)
{
    // Going through the shortest digits matters because widening the float directly would carry
    // its rounding error into the double.
    const std::string digits = ZARV::shortestFixed(pitch);
    double value = 0;
    ZARV::fromCharsFixed(digits.data(), digits.data() + digits.size(), value);
    return value;
}

val stringList(const std::vector<std::string>& items)
{
    val list = val::array();
    for (const std::string& item : items)
        list.call<void>("push", text(item));
    return list;
}

val catalog()
{
    return guarded([] {
        // A default host is enough, as only built-in palettes are read and nothing comes from the
        // page.
        Engine engine{EngineHost()};
        val palettes = val::array();
        for (const std::string& name : engine.builtins()) {
            // The length is tested first because size() - 4 would wrap around for a shorter name.
            // Built-ins without the .txt ending are left out of the list.
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
                continue;
            const Palette palette = engine.palette(name);
            val colours = val::array();
            for (const std::uint8_t symbol : palette.definedSymbols())
                colours.call<void>("push", colourOf(palette, symbol));
            val entry = val::object();
            entry.set("name", text(name));
            // An untitled palette shows its name after the first slash. Without a slash, find
            // gives npos, and npos + 1 wraps to 0, so the whole name is used.
            entry.set("title", text(palette.title.empty() ? name.substr(name.find('/') + 1) : palette.title));
            // A pitch or board size that is not positive means the palette states none, and the
            // page receives null instead of 0.
            entry.set("pitchMm",
                      palette.pitchMillimetres > 0 ? val(millimetres(palette.pitchMillimetres)) : val::null());
            entry.set("board", palette.boardPegs > 0 ? val(palette.boardPegs) : val::null());
            entry.set("colors", colours);
            palettes.call<void>("push", entry);
        }
        val result = val::object();
        result.set("palettes", palettes);
        return result;
    });
}

// Fills two things that belong together: options holds the names, inputs the bytes stored under
// them. The engine that receives these options must therefore get its host from the same inputs.
PictureOptions pictureOptions(WebInputs& inputs, const val& message)
{
    PictureOptions options;
    options.picture = message["fileName"].isString() ? message["fileName"].as<std::string>() : "picture";
    addBytes(inputs, options.picture, message["picture"]);
    options.palette = paletteInput(inputs, message);
    const val choices = message["options"];
    // Without an options object the defaults of PictureOptions stand.
    if (choices.isUndefined() || choices.isNull())
        return options;
    const val pegboard = choices["pegboard"];
    if (!pegboard.isUndefined() && !pegboard.isNull()) {
        const std::string type = pegboard["type"].as<std::string>();
        // Width and height, or one size for both.
        if (pegboard["width"].isNumber())
            options.pegboard = Pegboard{type, pegboard["width"].as<unsigned>(), pegboard["height"].as<unsigned>()};
        else
            options.pegboard = Pegboard{type, pegboard["size"].as<unsigned>()};
    }
    const val boards = choices["boards"];
    if (!boards.isUndefined() && !boards.isNull())
        options.boards = std::array<unsigned, 2>{boards["columns"].as<unsigned>(), boards["rows"].as<unsigned>()};
    // These three and maxColors are converted without the test for a missing value that pegboard,
    // boards and minCount have, so an options object is expected to carry them.
    options.sharp = choices["sharp"].as<bool>();
    options.perceptual = choices["perceptual"].as<bool>();
    options.dithering = choices["dithering"].as<bool>();
    // 0 stands for no limit and leaves the option unset.
    if (choices["maxColors"].as<unsigned>() > 0)
        options.maxColors = choices["maxColors"].as<unsigned>();
    // Builds the comma-separated form of a list, so ["A1", "B2"] becomes "A1,B2". A missing or
    // empty list gives nullopt, which keeps "nothing chosen" distinct from an empty text.
    const auto joined = [&](const char* field) -> std::optional<std::string> {
        const std::vector<std::string> items =
            listOf<std::string>(choices[field], [](const val& item) { return item.as<std::string>(); });
        if (items.empty())
            return std::nullopt;
        std::string list;
        for (const std::string& item : items)
            list += (list.empty() ? "" : ",") + item;
        return list;
    };
    options.only = joined("only");
    options.exclude = joined("exclude");
    // Accepts a ready-made text or an array to be joined; anything else leaves the option as it
    // was.
    const val finish = choices["finish"];
    if (finish.isString())
        options.finish = finish.as<std::string>();
    else if (finish.isArray())
        options.finish = joined("finish");
    // isTrue holds only for the value true itself, so a missing clean reads as false.
    options.clean = choices["clean"].isTrue();
    if (choices["minCount"].isNumber() && choices["minCount"].as<unsigned>() > 0)
        options.minCount = choices["minCount"].as<unsigned>();
    return options;
}

val picture(const val& message, const val& progress)
{
    return guarded([&] {
        WebInputs inputs;
        const PictureOptions options = pictureOptions(inputs, message);
        Engine engine(inputs.host(progressTo(progress)));
        // The pattern is made first, then the palette is loaded by the same name so that the list
        // can count the pattern's cells in its colours. The notices are taken from inputs after
        // these calls, so any added during the work are included.
        BeadPattern pattern = engine.picture(options);
        const Palette palette = engine.palette(options.palette);
        ShoppingList list(palette);
        list.addCells(pattern);
        val counts = val::array();
        for (const ShoppingList::Entry& entry : list.entries()) {
            val count = val::object();
            count.set("symbol", std::string(1, char(entry.symbol)));
            // The count crosses as a double, the ordinary JavaScript number, which is exact for
            // whole numbers up to 2^53.
            count.set("count", double(entry.count));
            counts.call<void>("push", count);
        }
        val result = val::object();
        result.set("pattern", patternText(pattern));
        result.set("notices", stringList(inputs.notices));
        result.set("counts", counts);
        return result;
    });
}

val show(const val& message, const val& progress)
{
    return guarded([&] {
        WebInputs inputs;
        ShowOptions options;
        options.palette = paletteInput(inputs, message);
        // This name must differ from paletteName, because the pattern and a palette text are put
        // into the same inputs.
        options.pattern = "pattern.txt";
        inputs.add(options.pattern, message["pattern"].as<std::string>());
        options.image = "board.png";
        options.fused = message["fused"].isTrue();
        if (message["scale"].isNumber())
            options.pixels = message["scale"].as<float>();
        const val background = message["background"];
        if (background.isArray())
            options.background =
                ZARV::Color(background[0].as<float>(), background[1].as<float>(), background[2].as<float>());
        // A deque: each stream keeps the image it was made with.
        std::deque<std::ostringstream> images;
        // Adding to the end of a deque leaves references to its elements valid, so the stream
        // handed out for one image and the buffer under it stay put when the next is requested.
        // The images are declared before the streams and so are destroyed after them.
        std::deque<ZARV::CppOutStream> streams;
        const auto report = progressTo(progress);
        // Calling an empty function would throw, hence the test here and after the drawing.
        if (report)
            report("drawing", 0.0);
        // Each call of the callback adds a new image in memory and returns the stream that writes
        // to it. The images thus stand in the order in which the engine asked for them, and layers
        // keeps that order.
        Engine(inputs.host(report)).show(options, [&](std::uint32_t) -> ZARV::WriteStream& {
            return streams.emplace_back(images.emplace_back());
        });
        if (report)
            report("drawing", 1.0);
        val layers = val::array();
        for (const std::ostringstream& image : images)
            layers.call<void>("push", bytes(image.str())["buffer"]);
        // The size from the first image's header.
        const std::string first = images.front().str();
        // A PNG begins with an 8-byte signature, followed by the length and type of its header
        // chunk, 4 bytes each. The width is therefore at byte 16 and the height at 20, both
        // big-endian. The reader works on the bytes of first, which must outlive it.
        const ZARV::ByteReader header(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(),
                                      ZARV::ByteOrder::big);
        val result = val::object();
        // This is the same ArrayBuffer as the first layer, not a second copy, so transferring or
        // changing one affects the other.
        result.set("png", layers[0]);
        result.set("layers", layers);
        result.set("width", double(header.u32(16)));
        result.set("height", double(header.u32(20)));
        result.set("notices", stringList(inputs.notices));
        return result;
    });
}

val guide(const val& message, const val& progress)
{
    return guarded([&] {
        WebInputs inputs;
        DocumentOptions options;
        options.palette = paletteInput(inputs, message);
        const std::vector<std::string> patterns =
            listOf<std::string>(message["patterns"], [](const val& item) { return item.as<std::string>(); });
        const std::vector<std::string> names =
            listOf<std::string>(message["names"], [](const val& item) { return item.as<std::string>(); });
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            // A name from the page is used where there is one. Otherwise a single pattern is
            // called pattern.txt and several are numbered by position from 1: with three patterns
            // and one name, the other two become pattern-2.txt and pattern-3.txt.
            const std::string name = i < names.size()       ? names[i]
                                     : patterns.size() == 1 ? "pattern.txt"
                                                            : "pattern-" + std::to_string(i + 1) + ".txt";
            inputs.add(name, patterns[i]);
            options.patterns.push_back(name);
        }
        if (message["paper"].isString())
            options.paper = message["paper"].as<std::string>();
        if (message["pitch"].isString())
            options.pitch = message["pitch"].as<std::string>();
        options.mirror = message["mirror"].isTrue();
        // A pitch of the page's choosing, as --pitch; otherwise the range's own.
        options.sizeChosen = message["pitch"].isString();
        // The PDF's pages report their progress; the CSV is quickly made.
        Engine pdfEngine(inputs.host(progressTo(progress))), csvEngine(inputs.host());
        val result = val::object();
        // Both documents are made from the same options and inputs, so they describe the same
        // patterns. Each round has its own buffer and stream, and the notices of both engines end
        // up in one list.
        for (const auto& [kind, field, engine] :
             {std::tuple{DocumentKind::Pdf, "pdf", &pdfEngine}, std::tuple{DocumentKind::Csv, "csv", &csvEngine}}) {
            std::ostringstream document;
            ZARV::CppOutStream stream(document);
            engine->document(options, kind, [&]() -> ZARV::WriteStream& { return stream; });
            result.set(field, bytes(document.str())["buffer"]);
        }
        result.set("notices", stringList(inputs.notices));
        return result;
    });
}

// Parses a pattern text and writes it out again, so the page continues with the text in the form
// writePattern gives it. A text that cannot be parsed comes back as a failure carrying the file
// name's input.
val openPattern(const val& message)
{
    return guarded([&] {
        const BeadPattern pattern = patternOf(message, "text");
        val result = val::object();
        result.set("pattern", patternText(pattern));
        result.set("type", std::string(patternTypeNames[pattern.type()]));
        result.set("layers", pattern.layerCount());
        return result;
    });
}

val cellAtPixel(const val& message)
{
    return guarded([&] {
        BeadPattern pattern = patternOf(message);
        // Without a number for the layer, the first one is meant.
        const std::uint32_t layer = message["layer"].isNumber() ? message["layer"].as<std::uint32_t>() : 0;
        const std::optional<CellAddress> cell =
            cellAt(pattern, layer, message["scale"].as<float>(), message["x"].as<double>(), message["y"].as<double>());
        // A point that hits no cell is an ordinary answer, null, and distinct from the failed
        // object of an error.
        if (!cell)
            return val::null();
        val result = val::object();
        result.set("layer", cell->layer);
        result.set("row", cell->row);
        result.set("column", cell->column);
        return result;
    });
}

val paintCells(const val& message)
{
    return guarded([&] {
        BeadPattern pattern = patternOf(message);
        const std::vector<CellAddress> cells = listOf<CellAddress>(message["cells"], [](const val& cell) {
            return CellAddress{cell["layer"].as<std::uint32_t>(), cell["row"].as<std::uint32_t>(),
                               cell["column"].as<std::uint32_t>()};
        });
        const std::string symbol = message["symbol"].as<std::string>();
        // The length is checked before symbol[0] is read, so an empty text is refused as well as a
        // longer one. It counts bytes, so a character that arrives as several bytes is refused
        // too.
        if (symbol.size() != 1)
            throw Failure("A symbol is one character.");
        // Changes the pattern in place; a missing cells list leaves it as it was.
        paint(pattern, cells, symbol[0]);
        val result = val::object();
        result.set("pattern", patternText(pattern));
        return result;
    });
}

// Loads a palette by way of inputs of its own, for a job that needs the palette itself and not
// only its name in some options.
Palette paletteOf(const val& message)
{
    WebInputs inputs;
    const std::string name = paletteInput(inputs, message);
    return Engine(inputs.host()).palette(name);
}

val recolorPattern(const val& message)
{
    return guarded([&] {
        WebInputs inputs;
        RecolorOptions options;
        options.palette = paletteInput(inputs, message);
        options.pattern = "pattern.txt";
        inputs.add(options.pattern, message["pattern"].as<std::string>());
        // The pairs become one text of from=to items, so [["A", "B"], ["C", "D"]] gives "A=B,C=D".
        // A missing replace list leaves the text empty.
        for (const auto& [from, to] :
             listOf<std::pair<std::string, std::string>>(message["replace"], [](const val& pair) {
                 return std::pair{pair[0].as<std::string>(), pair[1].as<std::string>()};
             }))
            options.replace += (options.replace.empty() ? "" : ",") + from + "=" + to;
        const BeadPattern pattern = Engine(inputs.host()).recolor(options);
        val result = val::object();
        result.set("pattern", patternText(pattern));
        result.set("notices", stringList(inputs.notices));
        return result;
    });
}

// The shopping list of the guide: totals, and the beads of each of its boards.
val patternCounts(const val& message)
{
    return guarded([&] {
        const Palette palette = paletteOf(message);
        // The layout takes a list of named patterns; here it holds just the one from the message.
        std::vector<NamedPattern> patterns{{"pattern", patternOf(message)}};
        ShoppingList list(palette);
        val boards = val::array();
        std::size_t boardCount = 0;
        // The guide's boards: the range's own size, where it states one.
        GuideSettings settings;
        if (palette.boardPegs > 0)
            settings.board = palette.boardPegs;
        for (const GuideSection& section : layoutSections(patterns, palette, settings))
            for (std::size_t board = 0; board < section.boardCount(); ++board) {
                // addBoard must come before the cells of that board, so that add counts them
                // towards it. Boards are numbered through all sections: sections of 2 and 3 boards
                // give the indices 0 to 4, which boardEntries uses below and which match the order
                // of the labels.
                list.addBoard();
                section.cells(board, [&](std::uint32_t, std::uint8_t symbol) { list.add(symbol); });
                val label = val::object();
                label.set("label", text(section.frame(board).label));
                boards.call<void>("push", label);
                ++boardCount;
            }
        // Keyed by symbol, so the loop over the colours can look up each one's count on each
        // board.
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
                // A colour that a board lacks is given as 0 instead of being left out, so perBoard
                // has one number per entry of boards, in the same order.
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

std::string version() { return QUILTO_VERSION; }

// The quoted names are what the page calls, and some differ from the C++ ones, so renaming a
// function here must leave its text alone. Except for version, these functions run their work
// through guarded, and the page has to look for failed before it uses a result.
EMSCRIPTEN_BINDINGS(quilto)
{
    emscripten::function("version", &version);
    emscripten::function("catalog", &catalog);
    emscripten::function("picture", &picture);
    emscripten::function("show", &show);
    emscripten::function("guide", &guide);
    emscripten::function("pattern", &openPattern);
    emscripten::function("cellAt", &cellAtPixel);
    emscripten::function("paint", &paintCells);
    emscripten::function("recolor", &recolorPattern);
    emscripten::function("counts", &patternCounts);
}

} // namespace Quilto::Web
