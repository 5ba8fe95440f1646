#include "app/InstructionSubcommand.h"

namespace Quilto {

InstructionSubcommand::InstructionSubcommand() : QuiltoSubcommand("instruction", "Generate a document with instructions for building a pattern.")
{
    processor().addPositional(paletteParameter);
    processor().addPositional(patternsParameter);
    processor().addNamed("--pitch", pitchParameter);
    processor().addNamed("--mirror", mirror);
    processor().addNamed("--background", backgroundParameter);
}

std::int32_t InstructionSubcommand::run() { return notAvailable("instruction"); }

} // namespace Quilto
