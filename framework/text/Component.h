#pragma once

#include "framework/stream/TextWriter.h"

#include <map>
#include <string>

namespace ZARV::Web {

// Names to the texts that replace them.
using Bindings = std::map<std::string, std::string>;

// A piece of text written through a TextWriter, given the current bindings.
class Component {
public:
    virtual ~Component() = default;
    virtual void write(TextWriter& writer, const Bindings& bindings) const = 0;
};

} // namespace ZARV::Web
