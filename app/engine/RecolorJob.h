#pragma once

#include "app/engine/Engine.h"
#include "bead/BeadPattern.h"

namespace Quilto {

// A finished pattern with some beads swapped for others of its palette.
class RecolorJob {
public:
    RecolorJob(const RecolorOptions& options, const EngineHost& host) : options(options), host(host) {}
    BeadPattern run();

private:
    const RecolorOptions& options;
    const EngineHost& host;
};

} // namespace Quilto
