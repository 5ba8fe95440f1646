#pragma once

#include "app/picture/PictureBox.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"
#include "framework/core/Tuple.h"
#include "framework/stream/Stream.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Quilto {

// A refusal of an engine call: what() is the message the command line
// prints for it, without the final line end.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Where the command line's text names a C++ class, as its reports of
    // the framework's exceptions do, the same message without it.
    Failure(const std::string& text, std::string plain) : std::runtime_error(text), plainText(std::move(plain)) {}

    // The message for a front end that shows no class names.
    std::string plain() const { return plainText.empty() ? what() : plainText; }

private:
    std::string plainText;
};

// The message the command line prints for anything an engine call threw
// (catch (...) and pass std::current_exception()): a Failure's text, or the
// report of a decoder's, the framework's or the library's exception; without
// the final line end.
std::string failureText(const std::exception_ptr& error);

// What the engine asks of the front end that calls it.
struct EngineHost {
    // The bytes of a named input from its start, or null where there is no
    // such input (the engine then refuses with "Failed to open <name>").
    // Names of built-in resources never come here: those are read first.
    std::function<std::unique_ptr<ZARV::RandomReadStream>(const std::string& name)> open;
    // A warning or notice, one message without its line end; the job goes on.
    std::function<void(const std::string& message)> warn;
    // How far a long job is: its stage ("decoding", "matching" or "pages")
    // and the part of that stage done, from 0 to 1.
    std::function<void(const std::string& stage, double fraction)> progress;
};

// A pegboard as the command line names it: its type word ("square", "hex",
// "circle") and its size in pegs.
struct Pegboard {
    std::string type;
    unsigned size = 0;
    // A square type's pegs down, where they differ from size, its pegs across.
    std::optional<unsigned> height = std::nullopt;

    ZARV::Tuple<2, unsigned> cells() const { return {size, height.value_or(size)}; }
};

// Every choice of the picture job. Inputs are named: built-in resources by
// their names, anything else through EngineHost::open; the picture's name
// also chooses its format by its extension where its content does not.
struct PictureOptions {
    std::string picture;
    std::string palette;
    std::optional<PictureBox> crop;
    bool cropTransparent = false;
    // Hue, saturation and value weights of the colour distance.
    std::optional<std::array<float, 3>> hsvWeights;
    bool perceptual = false;
    // Channels from 0 to 1.
    std::optional<ZARV::Color> transparentColor;
    float transparentThreshold = 0.05f;
    // x and y of the pixel whose colour is transparent.
    std::optional<std::array<unsigned, 2>> transparentPosition;
    bool transparentAlpha = false;
    // Without a pegboard every pixel becomes one cell.
    std::optional<Pegboard> pegboard;
    // Columns and rows of square boards of the palette's board size (29
    // where it states none), in place of a pegboard.
    std::optional<std::array<unsigned, 2>> boards;
    bool dithering = false;
    bool sharp = false;
    // Symbols or codes, comma-separated.
    std::optional<std::string> only;
    std::optional<std::string> exclude;
    // Finish names, comma-separated, or "all"; a palette whose beads carry
    // finishes gives solid beads without it.
    std::optional<std::string> finish;
    std::optional<unsigned> maxColors;
    // After matching: single beads take their neighbours' colour (square
    // patterns), and colours used fewer times than minCount give way.
    bool clean = false;
    std::optional<unsigned> minCount;
};

struct ShowOptions {
    std::string palette;
    std::string pattern;
    // The image's name: its extension chooses the format.
    std::string image;
    // Pixels per bead.
    float pixels = 4.0f;
    ZARV::Color background{0.5f, 0.5f, 0.5f};
    // Beads as they look once ironed: touching, their holes closed.
    bool fused = false;
};

// The documents of one or more patterns: the PDF building guide, its
// shopping list as CSV, or the LaTeX instructions.
enum class DocumentKind { Pdf, Csv, Latex };

struct DocumentOptions {
    std::string palette;
    std::vector<std::string> patterns;
    // The bead pitch with its unit, as "5mm".
    std::string pitch = "5mm";
    bool mirror = false;
    // A colour name (for LaTeX also a mix such as "red!30!blue").
    std::string background = "white";
    // The guide's largest square board, in pegs, and its paper ("a4" or "letter").
    unsigned board = 29;
    std::string paper = "a4";
    // Pitch or board chosen by the caller; otherwise a brand range's own apply.
    bool sizeChosen = false;
    // "print" for symbols chosen for print, "palette" for the palette's own.
    std::string symbols = "print";
    // The guide's overview drawing as the piece looks ironed.
    bool fused = false;
    // A board larger than the paper scaled to one page; otherwise it is
    // printed at true size over several sheets.
    bool fit = false;
};

struct PackOptions {
    // Square boards of this many pegs.
    Pegboard panel;
    std::string palette;
    std::vector<std::string> patterns;
};

struct RecolorOptions {
    std::string palette;
    std::string pattern;
    // Swaps "A=B", comma-separated: A a symbol (any byte) or a code, B a
    // symbol or code of the palette.
    std::string replace;
};

struct CreateOptions {
    Pegboard pegboard;
    // The symbol every cell takes.
    char fill = '.';
    // A palette whose symbols, in byte order, fill the first cells.
    std::optional<std::string> fillPalette;
    // A pattern laid over the new one, their centres together.
    std::optional<std::string> reshape;
};

// quilto's jobs, apart from any command line: named inputs come through the
// host, results are values or bytes written to the streams the host hands
// out once a job has something to write. Failures throw (see Failure).
class Engine {
public:
    explicit Engine(EngineHost host);

    // The pattern of a picture matched to a palette's beads.
    BeadPattern picture(const PictureOptions& options);
    // An image of each layer of a pattern, written to output(layer) once
    // that layer is drawn; the layers after the first are meant for files
    // named like the image with "_<layer>" before the extension.
    void show(const ShowOptions& options, const std::function<ZARV::WriteStream&(std::uint32_t layer)>& output);
    // The document a file name's extension (.pdf, .csv or .tex, in any letter
    // case) asks for; none for another.
    static std::optional<DocumentKind> documentKind(const std::string& fileName);
    // Throws where document() would refuse the options alone, before any
    // input is read.
    static void checkDocument(const DocumentOptions& options, DocumentKind kind);
    // The document of the patterns, written to output() once it is made.
    void document(const DocumentOptions& options, DocumentKind kind, const std::function<ZARV::WriteStream&()>& output);
    // The patterns' square layers cut into board-sized panels, one layer each.
    BeadPattern pack(const PackOptions& options);
    // A finished pattern with beads swapped for others of its palette.
    BeadPattern recolor(const RecolorOptions& options);
    // A pattern of one layer filled with one symbol, or reshaped from another.
    BeadPattern create(const CreateOptions& options);
    // A palette of a picture's distinct colours, from its top-left pixel on.
    Palette paletteFromPicture(const std::string& picture);
    // The names of the built-in resources, in their order.
    std::vector<std::string> builtins();
    bool hasBuiltin(const std::string& name);
    // The bytes of a built-in resource.
    std::vector<std::uint8_t> builtin(const std::string& name);

    // The named inputs as the jobs read them.
    Palette palette(const std::string& name);
    BeadPattern pattern(const std::string& name);

private:
    EngineHost host;
};

} // namespace Quilto
