/*
 * Turns the parsed arguments into DocumentOptions and streams one document, whose kind follows
 * from the output name, or is LaTeX on standard output without -o. run() settles the kind and the
 * conflicting flags first, then has the engine check the options, and only then compares the
 * output with the inputs. The engine asks for its stream through a callback, so the output file is
 * not opened before it is wanted.
 */
#include "app/commands/InstructionSubcommand.h"

#include "framework/stream/CppOutStream.h"
#include "framework/stream/PendingFile.h"
#include "framework/text/Excerpt.h"

#include <iostream>
#include <memory>

#include <unistd.h>

namespace Quilto {

InstructionSubcommand::InstructionSubcommand() : QuiltoSubcommand(command, summary)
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
    processor().addNamed("--fused", fused);
    processor().addNamed("--tile", tile);
    processor().addNamed("--fit", fit);
}

DocumentOptions InstructionSubcommand::options() const
{
    DocumentOptions options;
    options.palette = palette.value;
    options.patterns = patterns.texts;
    options.pitch = pitch.value;
    options.mirror = mirror.assigned;
    options.background = background.value;
    options.board = board.value;
    options.paper = paper.value;
    // The defaults "5mm" and 29 look the same as typed values, so only the parameters can tell
    // whether the user chose a size.
    options.sizeChosen = pitchParameter.assigned || boardParameter.assigned;
    options.symbols = symbols.value;
    options.fused = fused.assigned;
    // tile is not copied: tiling is what happens without --fit, so --tile matters only for the
    // conflict test in run().
    options.fit = fit.assigned;
    return options;
}

std::int32_t InstructionSubcommand::run()
{
    const std::optional<DocumentKind> kind =
        outputParameter.assigned ? Engine::documentKind(output.value) : DocumentKind::Latex;
    if (!kind) {
        std::cerr << "Output " << ZARV::Text::escaped(output.value)
                  << ": the extension chooses the document, .pdf, .csv or .tex." << std::endl;
        return 1;
    }
    const DocumentKind document = *kind;
    if (tile.assigned && fit.assigned) {
        std::cerr << "--tile and --fit exclude each other." << std::endl;
        return 1;
    }
    const DocumentOptions choices = options();
    return refusing([&] {
        Engine::checkDocument(choices, document);
        if (outputParameter.assigned && overwritesInput(output.value, {palette.value}, patterns.texts))
            return 1;
        // Declared outside the callback so that the file outlives it and can still be committed
        // after document() returns.
        std::unique_ptr<ZARV::PendingFile> file;
        ZARV::CppOutStream standardOutput(std::cout);
        engine().document(choices, document, [&]() -> ZARV::WriteStream& {
            if (!outputParameter.assigned)
                return standardOutput;
            file = std::make_unique<ZARV::PendingFile>(output.value);
            if (!file->isOpen())
                throw Failure(file->openFailureMessage());
            return file->stream();
        });
        if (file) {
            // Reached only when the engine returned without throwing, so a document that failed
            // halfway is not committed.
            file->commit();
        } else {
            // Flushed before the note below, so that on a terminal the note follows the whole
            // document.
            standardOutput.flush();
            // A person who sees LaTeX scroll by most likely wanted the guide.
            if (isatty(STDOUT_FILENO))
                std::cerr << "That was the guide's LaTeX source; -o guide.pdf writes the PDF guide." << std::endl;
        }
        return 0;
    });
}

} // namespace Quilto
