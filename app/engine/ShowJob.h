#pragma once

#include "app/engine/Engine.h"

namespace Quilto {

// A pattern drawn as one image per layer: a disc per bead, or at a pixel or
// less per bead the colour of the nearest cell.
class ShowJob {
public:
    ShowJob(const ShowOptions& options, const EngineHost& host) : options(options), host(host) {}
    void run(const std::function<ZARV::WriteStream&(std::uint32_t layer)>& output);

private:
    const ShowOptions& options;
    const EngineHost& host;
};

} // namespace Quilto
