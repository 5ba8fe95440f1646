/*
 * Writes bead patterns as LaTeX source that draws them with TikZ. The palette becomes colour
 * definitions; then, layer by layer, the nodes of the drawing and of its bead table are built as
 * strings, put into a set of bindings and written through the layer template. A second histogram
 * adds up all layers for the closing table. Definitions and nodes must both take their colour
 * names from colourEntry, or they no longer match. The templates share one set of bindings that
 * changes between writes, so the order of steps matters.
 */
#include "app/guide/InstructionDocument.h"

#include "framework/core/DenseHistogram.h"
#include "framework/core/Hexadecimal.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/TextWriter.h"
#include "framework/text/ReplaceComponent.h"
#include "framework/text/StaticComponent.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace Quilto {

namespace {

// Loads what the later templates depend on: framed for the boxes, matrix for the bead tables,
// backgrounds for the filled rectangle and shapes.misc for the cross. A new style below may need
// another library here.
const char* const preamble =
    "\\documentclass{article}\n"
    "\\usepackage{tikz}\n"
    "\\usepackage{framed}\n"
    "\\usepackage{geometry}\n"
    "\\usetikzlibrary{matrix}\n"
    "\\usetikzlibrary{backgrounds}\n"
    "\\usetikzlibrary{shapes.misc}\n"
    "\\pagenumbering{gobble}\n"
    "\n"
    "\\geometry{a4paper,total={170mm,257mm},left=20mm,top=20mm}\n"
    "\\begin{document}\n"
    "\n";

// y is negative so that rows run downwards, and MirrorSign makes x negative to flip the drawing
// left to right. The outline ring is 0.7 + 0.3 = 1 pitch across, so neighbours just touch; the
// coloured ring on the same circle is 0.7 + 0.2 = 0.9 across, which leaves a thin black edge. The
// palette stands in both pictures because a colour defined inside one picture is gone at its end.
const char* const layerPage =
    "\\begin{framed}\n"
    "\\begin{center}\n"
    "\\begin{tikzpicture}[x=$(MirrorSign)$(Pitch),y=-$(Pitch),background rectangle/.style={fill=$(Background)},show "
    "background rectangle,cross/.style={cross out, draw=black, rotate=45, minimum size=2*(#1-\\pgflinewidth), inner "
    "sep=0pt,outer sep=0pt},cross/.default={0.8mm},bead/.style={circle, line width=0.2*$(Pitch), inner sep=0pt, "
    "minimum size=0.7*$(Pitch)},outline/.style={circle, draw=black, line width=0.3*$(Pitch), inner sep=0pt, minimum "
    "size=0.7*$(Pitch)}]\n"
    "\n"
    "% Palette. \n"
    "$(Palette)\n"
    "\n"
    "% Draw beads in center of grid cells. \n"
    "\\begin{scope}[shift={(0.5, 0.5)}]\n"
    "$(Pattern)\n"
    "\\end{scope}\n"
    "\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\n"
    "\\begin{center}\n"
    "\\begin{tikzpicture}[background rectangle/.style={fill=$(Background)},show background "
    "rectangle,bead/.style={circle, line width=0.2*$(Pitch), inner sep=0pt, minimum "
    "size=0.7*$(Pitch)},outline/.style={circle, draw=black, line width=0.3*$(Pitch), inner sep=0pt, minimum "
    "size=0.7*$(Pitch)}]\n"
    "\n"
    "% Palette. \n"
    "$(Palette)\n"
    "\n"
    "% Usage. \n"
    "\\matrix (magic) [matrix of nodes,column sep=1 mm,row sep=1 mm]\n"
    "{\n"
    "$(Usage)};\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\\end{framed}\n"
    "\n";

// Needs no Pattern or MirrorSign, as it has a table but no drawing. The bead styles repeat those
// of layerPage, so a change to the ring sizes has to be made in all three pictures.
const char* const totalPage =
    "\\pagebreak\n"
    "\\begin{framed}\n"
    "Total usage\n"
    "\\begin{center}\n"
    "\\begin{tikzpicture}[background rectangle/.style={fill=$(Background)},show background "
    "rectangle,bead/.style={circle, line width=0.2*$(Pitch), inner sep=0pt, minimum "
    "size=0.7*$(Pitch)},outline/.style={circle, draw=black, line width=0.3*$(Pitch), inner sep=0pt, minimum "
    "size=0.7*$(Pitch)}]\n"
    "\n"
    "% Palette. \n"
    "$(Palette)\n"
    "\n"
    "% Usage. \n"
    "\\matrix (magic) [matrix of nodes,column sep=1 mm,row sep=1 mm]\n"
    "{\n"
    "$(Usage)};\n"
    "\\end{tikzpicture}\n"
    "\\end{center}\n"
    "\\end{framed}\n";

const char* const colourTemplate = "\\definecolor{color_$(Entry)}{rgb}{$(Red),$(Green),$(Blue)}";
const char* const crossTemplate = "\\node [cross] at ($(X), $(Y)) {};";
// The outline comes first, so that the coloured ring is painted over it.
const char* const beadTemplate =
    "\\node [outline] at ($(X), $(Y)) {}; \\node [bead,draw=color_$(Entry)] at ($(X), $(Y)) {};";
// Both rings sit at the origin of their own matrix cell, and the label sets the count beside them.
const char* const usageTemplate =
    "\\node [outline] at (0, 0) {}; \\node [bead,draw=color_$(Entry),label={right:$(Count)}] at (0, 0) {};";
const char* const closing = "\\end{document}\n";

const std::uint32_t entriesPerRow = 8;

std::string numberText(float value)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a "." and leaves out digit grouping, whatever the
    // global locale is. TeX would read the comma of "0,5" as the separator between coordinates.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The colour name part for a symbol. A byte that TeX, xcolor or the TikZ
// option parser reads as syntax (and any byte outside printable ASCII) is
// spelt as "x" and two hex digits: an "&" in a name makes pdflatex hang. The
// longer spelling cannot clash with the one-byte names.
std::string colourEntry(char symbol)
{
    // Punctuation that may stand in a colour name unchanged. The comma is not among it, since it
    // separates TikZ options. "A" stays "A", while "&" (0x26) becomes "x26".
    static const std::string plain = "\"'()*+-./;<?@[`|";
    const auto byte = static_cast<unsigned char>(symbol);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        plain.find(symbol) != std::string::npos)
        return std::string(1, symbol);
    return ZARV::hexadecimal(byte, 2, "x");
}

// Collects what a writer produces into a string.
class StringOutput {
public:
    StringOutput() : stream(buffer), writer(stream) { writer.setNewline(ZARV::Lf); }
    ZARV::TextWriter& text() { return writer; }
    std::string str() const { return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size()); }

private:
    // Members are built in the order declared, and the stream needs the buffer as the writer needs
    // the stream, so this order must stay.
    ZARV::IncrementalBuffer buffer;
    ZARV::BufferStream stream;
    ZARV::TextWriter writer;
};

class Writer {
public:
    explicit Writer(const InstructionDocument& document) : document(document) {}

    std::string paletteDefinitions() const
    {
        StringOutput out;
        // The counter is wider than a byte so that it can reach 256 and end the loop.
        for (std::uint32_t s = 0; s < 256; ++s) {
            if (document.palette.isFree(std::uint8_t(s)))
                continue;
            const ZARV::Color colour = document.palette.colorOf(std::uint8_t(s));
            const ZARV::Web::Bindings bindings{{"Entry", colourEntry(static_cast<char>(s))},
                                               {"Red", numberText(colour.rgb[0])},
                                               {"Green", numberText(colour.rgb[1])},
                                               {"Blue", numberText(colour.rgb[2])}};
            colourDefinition.write(out.text(), bindings);
            out.text() << ZARV::EndOfLine;
        }
        return out.str();
    }

    std::string patternNodes(BeadPattern& pattern, std::uint32_t layer) const
    {
        StringOutput out;
        for (LayerCursor cell = pattern.cursor(layer); !cell.atEnd(); cell.next()) {
            const auto position = cell.cellPosition();
            const char symbol = cell.symbol();
            ZARV::Web::Bindings bindings{{"X", numberText(position[0])}, {"Y", numberText(position[1])}};
            // A cell gets its cross with or without a bead; a symbol the palette leaves free gets
            // nothing more. The cross uses just X and Y, so Entry can be added afterwards and the
            // same bindings serve the bead.
            cross.write(out.text(), bindings);
            out.text() << ZARV::EndOfLine;
            if (!document.palette.isFree(std::uint8_t(symbol))) {
                bindings["Entry"] = colourEntry(symbol);
                bead.write(out.text(), bindings);
                out.text() << ZARV::EndOfLine;
            }
        }
        return out.str();
    }

    std::string usageList(const ZARV::DenseHistogram<char>& usage) const
    {
        std::vector<char> symbols;
        // Going by byte value rather than by char gives the order 0 to 255 even where char is
        // signed, and the sort below relies on it for ties. Free symbols are in the histogram too,
        // but have no colour definition to refer to and are left out.
        for (std::uint32_t s = 0; s < 256; ++s) {
            const char symbol = static_cast<char>(s);
            if (!document.palette.isFree(std::uint8_t(s)) && usage.count(symbol) > 0)
                symbols.push_back(symbol);
        }
        // Stable, so that equal counts keep their byte order.
        std::stable_sort(symbols.begin(), symbols.end(),
                         [&](char a, char b) { return usage.count(a) > usage.count(b); });
        StringOutput out;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const ZARV::Web::Bindings bindings{{"Entry", colourEntry(symbols[i])},
                                               {"Count", std::to_string(usage.count(symbols[i]))}};
            usageEntry.write(out.text(), bindings);
            // The last entry ends its row even when the row is short. With 10 symbols, the 8th and
            // the 10th end a row and the others are followed by "&".
            const bool endsRow = (i + 1) % entriesPerRow == 0 || i + 1 == symbols.size();
            out.text() << (endsRow ? " \\\\" : " &") << ZARV::EndOfLine;
        }
        return out.str();
    }

    // The first four build the strings above; the other four are whole parts of the document,
    // which InstructionDocument::write sends to the output itself.
    const ZARV::Web::ReplaceComponent colourDefinition{colourTemplate};
    const ZARV::Web::ReplaceComponent cross{crossTemplate};
    const ZARV::Web::ReplaceComponent bead{beadTemplate};
    const ZARV::Web::ReplaceComponent usageEntry{usageTemplate};
    const ZARV::Web::StaticComponent start{preamble};
    const ZARV::Web::ReplaceComponent layer{layerPage};
    const ZARV::Web::ReplaceComponent total{totalPage};
    const ZARV::Web::StaticComponent end{closing};

private:
    const InstructionDocument& document;
};

// Adds to what the histogram already holds, so one meant for a single layer must be cleared
// before. Free symbols are counted as well; usageList drops them.
void addCells(ZARV::DenseHistogram<char>& usage, BeadPattern& pattern, std::uint32_t layer)
{
    for (LayerCursor cell = pattern.cursor(layer); !cell.atEnd(); cell.next())
        usage.add(cell.symbol());
}

} // namespace

void InstructionDocument::write(ZARV::WriteStream& stream)
{
    const Writer parts(*this);
    // These four hold for the whole document. Pitch and Background go in unchanged, so they must
    // be text that TeX accepts, such as "5mm" and "red!30".
    ZARV::Web::Bindings bindings{{"Palette", parts.paletteDefinitions()},
                                 {"Pitch", pitch},
                                 {"MirrorSign", mirror ? "-" : ""},
                                 {"Background", background}};
    ZARV::TextWriter writer(stream);
    writer.setNewline(ZARV::Lf);
    parts.start.write(writer, bindings);

    ZARV::DenseHistogram<char> layerUsage, totalUsage;
    for (BeadPattern& pattern : patterns) {
        for (std::uint32_t k = 0; k < pattern.layerCount(); ++k) {
            bindings["Pattern"] = parts.patternNodes(pattern, k);
            // The layer's counts start afresh each time, while totalUsage runs on over the layers
            // of all patterns.
            layerUsage.clear();
            addCells(layerUsage, pattern, k);
            addCells(totalUsage, pattern, k);
            bindings["Usage"] = parts.usageList(layerUsage);
            parts.layer.write(writer, bindings);
        }
    }
    // Replaces the table of the last layer, which the bindings still hold and the total page would
    // otherwise repeat.
    bindings["Usage"] = parts.usageList(totalUsage);
    parts.total.write(writer, bindings);
    parts.end.write(writer, bindings);
}

} // namespace Quilto
