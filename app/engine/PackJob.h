#pragma once

#include "app/engine/Engine.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Hyperrectangle.h"
#include "framework/core/Signal.h"

#include <memory>
#include <vector>

namespace Quilto {

// Square patterns cut into panels, one layer each, where their beads are.
class PackJob {
public:
    PackJob(const PackOptions& options, const EngineHost& host) : options(options), host(host) {}
    BeadPattern run();

private:
    using Mask = ZARV::BinarySignal<2, unsigned>;

    void packRegion(const ZARV::Signal<2, char>& layer, const ZARV::Hyperrectangle<2, unsigned>& region,
                    const Palette& colours);

    const PackOptions& options;
    const EngineHost& host;
    BeadPattern packed;
    // One entry per packed layer; a mask marks a partial panel.
    std::vector<std::unique_ptr<Mask>> layerMasks;
    // The partial-panel notice is given once per job.
    bool partialNoticePending = true;
};

} // namespace Quilto
