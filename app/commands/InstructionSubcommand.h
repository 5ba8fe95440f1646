/*
 * Keeps the values, defaults and help texts of the instruction command; options() copies them into
 * the DocumentOptions that run() gives the engine. A default lives in the value, while the
 * parameter's assigned flag tells whether the user typed it, and the command depends on both.
 */
#pragma once

#include "app/commands/QuiltoSubcommand.h"

namespace Quilto {

// The LaTeX document on the standard output or in a .tex file; the building
// guide in a .pdf file; its shopping list in a .csv file.
class InstructionSubcommand : public QuiltoSubcommand {
public:
    static constexpr const char* command = "instruction";
    // The line of the program's help that lists it.
    static constexpr const char* summary = "Generate a document with instructions for building a pattern.";

    InstructionSubcommand();
    std::int32_t run() override;

private:
    // Call it only once the arguments are parsed; before that it would return the defaults.
    DocumentOptions options() const;

    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::CollectValue patterns{"pattern ... patternN", 1, 1000};
    ZARV::ArgumentProcessor::Parameter patternsParameter{patterns, true, "pattern files"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pitch{"size", "5mm"};
    ZARV::ArgumentProcessor::Parameter pitchParameter{
        pitch, false,
        "bead pitch (size) with unit e.g. 5mm; a brand range's own when neither this nor --board is given"};
    // Takes no value, so only its assigned flag is read; tile, fit and fused work the same way.
    ZARV::ArgumentProcessor::Parameter mirror{false, "mirror instruction to match bead fuse side"};
    ZARV::ArgumentProcessor::DirectValue<std::string> background{"color", "white"};
    ZARV::ArgumentProcessor::Parameter backgroundParameter{background, false, "background color"};
    // Has no default: run() reads the name only when -o was assigned.
    ZARV::ArgumentProcessor::DirectValue<std::string> output{"file"};
    ZARV::ArgumentProcessor::Parameter outputParameter{output, false,
                                                       "output file: .pdf guide, .csv shopping list or .tex document"};
    // 29 applies when --board is absent, but only a typed --board makes options() report the size
    // as chosen, even if it is 29 as well.
    ZARV::ArgumentProcessor::SimpleValue<unsigned> board{"N", 29};
    ZARV::ArgumentProcessor::Parameter boardParameter{board, false,
                                                      "largest square board of the PDF guide, N x N pegs"};
    ZARV::ArgumentProcessor::DirectValue<std::string> paper{"a4|letter", "a4"};
    ZARV::ArgumentProcessor::Parameter paperParameter{paper, false, "paper of the PDF guide"};
    // Alone it just states the default; run() refuses it together with --fit.
    ZARV::ArgumentProcessor::Parameter tile{false,
                                            "a board larger than the paper at true size over several sheets "
                                            "(the default)"};
    ZARV::ArgumentProcessor::Parameter fit{false, "a board larger than the paper scaled to fit one page"};
    ZARV::ArgumentProcessor::Parameter fused{false, "the overview's beads as they look ironed, as show --fused"};
    // Passed on as typed, like paper and pitch; this class does not check the word itself.
    ZARV::ArgumentProcessor::DirectValue<std::string> symbols{"print|palette", "print"};
    ZARV::ArgumentProcessor::Parameter symbolsParameter{
        symbols, false, "symbols of the PDF guide and list: chosen for print, or the palette's own"};
};

} // namespace Quilto
