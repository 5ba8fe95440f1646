#pragma once

#include "app/engine/Engine.h"

#include <map>
#include <string>
#include <vector>

namespace Quilto::Web {

// The engine's host in a web page: inputs are bytes the page handed over,
// by name; warnings are kept for the answer, progress goes to the page.
class WebInputs {
public:
    void add(const std::string& name, std::string bytes) { inputs[name] = std::move(bytes); }
    EngineHost host(std::function<void(const std::string&, double)> progress = {});

    std::vector<std::string> notices;

private:
    std::map<std::string, std::string> inputs;
};

} // namespace Quilto::Web
