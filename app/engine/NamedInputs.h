#pragma once

#include "app/engine/Engine.h"
#include "app/picture/ImageRequest.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/stream/Stream.h"

#include <functional>
#include <memory>
#include <string>

namespace Quilto {

// The engine's inputs by name: a built-in resource of exactly that name
// first, else what the host opens. Every refusal is a Failure.
class NamedInputs {
public:
    explicit NamedInputs(const EngineHost& host) : host(host) {}

    void image(const std::string& name, ImageRequest& request) const;
    Palette palette(const std::string& name) const;
    // A pattern with at least one layer.
    BeadPattern pattern(const std::string& name) const;
    // Parses a text input with parse, which answers whether it succeeded; a
    // refusal says problem where parse gave one, else that name failed to load.
    void text(const std::string& name, const std::function<bool(ZARV::ReadStream&, std::string& problem)>& parse) const;

private:
    // What the host opens, keeping the system's reason when it opens nothing.
    std::unique_ptr<ZARV::RandomReadStream> opened(const std::string& name) const;
    std::string openFailureMessage(const std::string& name) const;

    const EngineHost& host;
    mutable int openError = 0;
};

} // namespace Quilto
