/*
 * Writes one instruction document to standard output from a palette and a series of patterns.
 * run() loads everything into the document first and returns 1 at the first failed load, so no
 * partial document is written.
 */
#include "app/InstructionSubcommand.h"

#include "app/InstructionDocument.h"
#include "framework/stream/CppOutStream.h"

#include <iostream>

namespace Quilto {

InstructionSubcommand::InstructionSubcommand() : QuiltoSubcommand("instruction", "Generate a document with instructions for building a pattern.")
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternsParameter);
    processor().addNamed("--pitch", pitchParameter);
    processor().addNamed("--mirror", mirror);
    processor().addNamed("--background", backgroundParameter);
}

std::int32_t InstructionSubcommand::run()
{
    InstructionDocument document;
    if (!loadPalette(palette.value, document.palette))
        return 1;
    for (const std::string& name : patterns.texts) {
        // Each pattern is loaded into its final place, so the document keeps the order of the
        // names.
        document.patterns.emplace_back();
        if (!loadPattern(name, document.patterns.back()))
            return 1;
    }
    document.pitch = pitch.value;
    document.mirror = mirror.assigned;
    document.background = background.value;

    ZARV::CppOutStream out(std::cout);
    document.write(out);
    out.flush();
    return 0;
}

} // namespace Quilto
