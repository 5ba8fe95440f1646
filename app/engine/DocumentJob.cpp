/*
 * Turns a palette and named patterns into one document, either through the guide, which makes the
 * PDF and the CSV, or through the LaTeX instructions. Options are checked before an input is read,
 * then palette and patterns are loaded, undefined symbols are warned about, and pitch and board
 * are settled. The output stream is asked for last, so refused options or a missing input leave no
 * output opened.
 */
#include "app/engine/DocumentJob.h"

#include "app/engine/NamedInputs.h"
#include "app/guide/GuideDocument.h"
#include "app/guide/InstructionDocument.h"
#include "app/guide/ShoppingList.h"
#include "framework/core/FixedNotation.h"

namespace Quilto {

void DocumentJob::check(const DocumentOptions& options, DocumentKind kind)
{
    // CSV counts as guide here because the guide writes it too, so its background must also be a
    // colour the guide knows.
    const bool guide = kind != DocumentKind::Latex;
    if (!pitchPoints(options.pitch))
        throw Failure("Pitch " + options.pitch + " is no positive length in mm, cm, in, pt or bp.");
    if (guide ? !baseColour(options.background) : !isColourExpression(options.background))
        throw Failure("Background " + options.background + " is no colour " +
                      (guide ? "the guide knows; it takes " + baseColourNames() + "."
                             : "name: letters, or names mixed with percentages as in red!30!blue."));
    if (!paperNamed(options.paper))
        throw Failure("Paper " + options.paper + " is neither a4 nor letter.");
    if (options.board == 0)
        throw Failure("Board size must be at least 1.");
    if (options.symbols != "print" && options.symbols != "palette")
        throw Failure("Symbols " + options.symbols + " are neither print nor palette.");
}

// Works on a copy, so the caller's options keep their values and run() takes just pitch and board
// from the result.
DocumentOptions DocumentJob::sized(const Palette& beads) const
{
    DocumentOptions result = options;
    // Written as a negated comparison so that a NaN pitch also counts as not stated. Without a
    // pitch the palette's board size is not taken over either.
    if (options.sizeChosen || !(beads.pitchMillimetres > 0.0f))
        return result;
    const std::string millimetres = ZARV::shortestFixed(beads.pitchMillimetres);
    // The pitch option is text with a unit, so 2.5 goes back as "2.5mm" for pitchPoints to read
    // again.
    result.pitch = millimetres + "mm";
    std::string notice =
        (beads.title.empty() ? options.palette : beads.title) + ": " + millimetres + " mm from peg to peg";
    // Zero pegs means the palette states no board, and the board from the options stays.
    if (beads.boardPegs > 0) {
        result.board = beads.boardPegs;
        notice += " on boards of " + std::to_string(result.board) + " x " + std::to_string(result.board) + " pegs";
    }
    if (host.warn)
        host.warn(notice + ", the range's own; --pitch and --board choose others.");
    return result;
}

void DocumentJob::run(const std::function<ZARV::WriteStream&()>& output)
{
    // Callers may come here without checkDocument, and the optionals dereferenced for the guide
    // settings rely on these checks.
    check(options, kind);
    const NamedInputs inputs(host);
    InstructionDocument document;
    document.palette = inputs.palette(options.palette);
    std::vector<NamedPattern> named;
    for (const std::string& name : options.patterns)
        named.push_back({name, inputs.pattern(name)});
    ShoppingList cells(document.palette);
    for (NamedPattern& pattern : named)
        cells.addCells(pattern.pattern);
    const std::string warning = cells.undefinedWarning(options.palette, "those cells are left empty");
    if (!warning.empty() && host.warn)
        host.warn(warning);
    const DocumentOptions chosen = sized(document.palette);

    if (kind != DocumentKind::Latex) {
        GuideSettings settings;
        // The pitch is either the one check() accepted or one that sized() built from a positive
        // number.
        settings.pitch = *pitchPoints(chosen.pitch);
        settings.mirror = options.mirror;
        settings.board = chosen.board;
        settings.paper = *paperNamed(options.paper);
        settings.background = *baseColour(options.background);
        settings.paletteSymbols = options.symbols == "palette";
        settings.fused = options.fused;
        settings.fit = options.fit;
        settings.brand = document.palette.title.empty() ? options.palette : document.palette.title;
        GuideDocument guide(document.palette, named, settings);
        // The shopping list needs no pages drawn, so this path ends without reporting any
        // progress.
        if (kind == DocumentKind::Csv) {
            guide.writeCsv(output());
            return;
        }
        const ZARV::Pdf::Document pdf = guide.pdf([this](double fraction) {
            if (host.progress)
                host.progress("pages", fraction);
        });
        // Closes the stage at 1 whatever fraction the last callback gave.
        if (host.progress)
            host.progress("pages", 1.0);
        // The pages are complete by now, so a failure while making them comes before the stream is
        // requested.
        pdf.write(output());
        return;
    }
    // Moving empties the patterns in named, which is possible because the tally is done and the
    // guide branch has already returned.
    for (NamedPattern& pattern : named)
        document.patterns.push_back(std::move(pattern.pattern));
    document.pitch = chosen.pitch;
    document.mirror = options.mirror;
    document.background = options.background;
    document.write(output());
}

} // namespace Quilto
