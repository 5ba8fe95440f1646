#include "app/commands/InstructionSubcommand.h"

#include "app/guide/GuideDocument.h"
#include "app/guide/InstructionDocument.h"
#include "app/guide/ShoppingList.h"
#include "framework/codecs/Codecs.h"
#include "framework/stream/CppOutStream.h"

#include <charconv>
#include <iostream>

namespace Quilto {

namespace {

std::int32_t refused(const std::string& message)
{
    std::cerr << message << std::endl;
    return 1;
}

} // namespace

InstructionSubcommand::InstructionSubcommand()
    : QuiltoSubcommand("instruction", "Generate a document with instructions for building a pattern.")
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternsParameter);
    processor().addNamed("--pitch", pitchParameter);
    processor().addNamed("--mirror", mirror);
    processor().addNamed("--background", backgroundParameter);
    processor().addNamed("-o", outputParameter);
    processor().addNamed("--board", boardParameter);
    processor().addNamed("--paper", paperParameter);
    processor().addNamed("--symbols", symbolsParameter);
}

void InstructionSubcommand::takeRangeSize(const Palette& beads)
{
    if (pitchParameter.assigned || boardParameter.assigned || !(beads.pitchMillimetres > 0.0f))
        return;
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, beads.pitchMillimetres).ptr;
    const std::string millimetres(text, end);
    pitch.value = millimetres + "mm";
    if (beads.boardPegs > 0)
        board.value = beads.boardPegs;
    std::cerr << (beads.title.empty() ? palette.value : beads.title) << ": " << millimetres << " mm from peg to peg";
    if (beads.boardPegs > 0)
        std::cerr << " on boards of " << board.value << " x " << board.value << " pegs";
    std::cerr << ", the range's own; --pitch and --board choose others." << std::endl;
}

std::int32_t InstructionSubcommand::run()
{
    const std::string kind = outputParameter.assigned ? ZARV::Codecs::extension(output.value).value_or("") : "tex";
    const bool guide = kind == "pdf" || kind == "csv";
    GuideSettings settings;
    const std::optional<double> points = pitchPoints(pitch.value);
    const std::optional<ZARV::Pdf::Rgb> base = baseColour(background.value);
    const std::optional<Paper> sheet = paperNamed(paper.value);
    if (kind != "pdf" && kind != "csv" && kind != "tex")
        return refused("Output " + output.value + ": the extension chooses the document, .pdf, .csv or .tex.");
    if (!points)
        return refused("Pitch " + pitch.value + " is no positive length in mm, cm, in, pt or bp.");
    if (guide ? !base : !isColourExpression(background.value))
        return refused("Background " + background.value + " is no colour " +
                       (guide ? "the guide knows; it takes " + baseColourNames() + "."
                              : "name: letters, or names mixed with percentages as in red!30!blue."));
    if (!sheet)
        return refused("Paper " + paper.value + " is neither a4 nor letter.");
    if (board.value == 0)
        return refused("Board size must be at least 1.");
    if (symbols.value != "print" && symbols.value != "palette")
        return refused("Symbols " + symbols.value + " are neither print nor palette.");
    if (outputParameter.assigned && overwritesInput(output.value, {palette.value}, patterns.texts))
        return 1;

    InstructionDocument document;
    if (!loadPalette(palette.value, document.palette))
        return 1;
    takeRangeSize(document.palette);
    std::vector<NamedPattern> named;
    for (const std::string& name : patterns.texts) {
        named.push_back({name, {}});
        if (!loadPattern(name, named.back().pattern))
            return 1;
    }
    ShoppingList cells(document.palette);
    for (NamedPattern& pattern : named)
        cells.addCells(pattern.pattern);
    cells.warnUndefined(std::cerr, palette.value, "those cells are left empty");

    if (guide) {
        settings.pitch = *pitchPoints(pitch.value);
        settings.mirror = mirror.assigned;
        settings.paletteSymbols = symbols.value == "palette";
        settings.board = board.value;
        settings.paper = *sheet;
        settings.background = *base;
        settings.brand = document.palette.title.empty() ? palette.value : document.palette.title;
        GuideDocument guideDocument(document.palette, named, settings);
        if (kind == "csv")
            return saveFile(output.value, [&](ZARV::WriteStream& stream) { guideDocument.writeCsv(stream); }) ? 0 : 1;
        const ZARV::Pdf::PdfDocument pdf = guideDocument.pdf();
        return saveFile(output.value, [&](ZARV::WriteStream& stream) { pdf.write(stream); }) ? 0 : 1;
    }

    for (NamedPattern& pattern : named)
        document.patterns.push_back(std::move(pattern.pattern));
    document.pitch = pitch.value;
    document.mirror = mirror.assigned;
    document.background = background.value;
    if (outputParameter.assigned)
        return saveFile(output.value, [&](ZARV::WriteStream& stream) { document.write(stream); }) ? 0 : 1;
    ZARV::CppOutStream out(std::cout);
    document.write(out);
    out.flush();
    return 0;
}

} // namespace Quilto
