#pragma once

#include "framework/text/Component.h"

namespace ZARV::Web {

// Writes a fixed text; placeholders in it are not special.
class StaticComponent : public Component {
public:
    explicit StaticComponent(std::string content) : content(std::move(content)) {}
    void write(TextWriter& writer, const Bindings& bindings) const override;

    const std::string content;
};

} // namespace ZARV::Web
