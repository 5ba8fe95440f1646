#pragma once

#include "app/engine/Engine.h"
#include "bead/BeadPattern.h"

namespace Quilto {

// A new pattern of one layer, filled with one symbol, reshaped from another
// pattern and started with a palette's symbols.
class CreateJob {
public:
    CreateJob(const CreateOptions& options, const EngineHost& host) : options(options), host(host) {}
    BeadPattern run();

private:
    // Lays the new pattern over the input with their bounding-box centres together.
    static void reshapeFrom(const BeadPattern& input, BeadPattern& pattern);
    // The first cells list every defined symbol once, in byte order.
    static void fillWithPalette(const Palette& palette, BeadPattern& pattern);

    const CreateOptions& options;
    const EngineHost& host;
};

} // namespace Quilto
