/*
 * Declares the subcommand's arguments. Where an argument takes a value, the value is declared
 * before its parameter, because the parameter is built from it.
 */
#pragma once

#include "app/QuiltoSubcommand.h"

namespace Quilto {

class InstructionSubcommand : public QuiltoSubcommand {
public:
    InstructionSubcommand();
    std::int32_t run() override;

private:
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::CollectValue patterns{"pattern ... patternN", 1, 1000};
    ZARV::ArgumentProcessor::Parameter patternsParameter{patterns, true, "pattern files"};
    // Text with its unit, handed to the document as it is; 5mm applies when the option is not
    // given.
    ZARV::ArgumentProcessor::DirectValue<std::string> pitch{"size", "5mm"};
    ZARV::ArgumentProcessor::Parameter pitchParameter{pitch, false, "bead pitch (size) with unit e.g. 5mm"};
    // A flag without a value: run() reads only whether it was assigned.
    ZARV::ArgumentProcessor::Parameter mirror{false, "mirror instruction to match bead fuse side"};
    ZARV::ArgumentProcessor::DirectValue<std::string> background{"color", "white"};
    ZARV::ArgumentProcessor::Parameter backgroundParameter{background, false, "background color"};
};

} // namespace Quilto
