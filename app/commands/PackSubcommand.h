#pragma once

#include "app/commands/PegboardArgument.h"
#include "app/commands/QuiltoSubcommand.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Hyperrectangle.h"
#include "framework/core/Signal.h"

#include <memory>
#include <vector>

namespace Quilto {

class PackSubcommand : public QuiltoSubcommand {
public:
    PackSubcommand();
    std::int32_t run() override;

private:
    using Mask = ZARV::BinarySignal<2, unsigned>;

    void packRegion(const ZARV::Signal<2, char>& layer, const ZARV::Hyperrectangle<2, unsigned>& region,
                    const Palette& colours);

    PegboardArgument pegboard{true};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "input palette for background crop"};
    ZARV::ArgumentProcessor::CollectValue patterns{"pattern ... patternN", 1, 1000};
    ZARV::ArgumentProcessor::Parameter patternsParameter{patterns, true, "pattern files"};
    ZARV::ArgumentProcessor::DirectValue<std::string> output{"pattern"};
    ZARV::ArgumentProcessor::Parameter outputParameter{output, false, "output pattern file"};

    BeadPattern packed;
    // One entry per packed layer; a mask marks a partial panel.
    std::vector<std::unique_ptr<Mask>> layerMasks;
};

} // namespace Quilto
