#pragma once

#include "app/engine/Engine.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilto::Web {

// The engine's host in a web page: inputs are bytes the page handed over,
// by name; warnings are kept for the answer, progress goes to the page.
class WebInputs {
public:
    void add(const std::string& name, const std::string& bytes);
    // Room for an input of size bytes, to be filled before the engine reads it.
    char* reserve(const std::string& name, std::size_t size);
    EngineHost host(std::function<void(const std::string&, double)> progress = {});

    std::vector<std::string> notices;

private:
    struct Input {
        // Left uninitialised: a picture of many megabytes is copied in at once.
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    std::map<std::string, Input> inputs;
};

} // namespace Quilto::Web
