#pragma once

#include "framework/core/Exception.h"
#include "framework/text/Component.h"

#include <string>
#include <vector>

namespace ZARV::Web {

// Writes a template in which $(Name) stands for the value bound to Name and
// $$ for a single $. A template must be empty or begin with a literal byte.
class ReplaceComponent : public Component {
public:
    // Raises ParseException for a malformed template.
    explicit ReplaceComponent(const std::string& text);
    void write(TextWriter& writer, const Bindings& bindings) const override;

    // Literal, name, literal, name, ...; the first part is always a literal.
    const std::vector<std::string>& parts() const { return pieces; }

private:
    std::vector<std::string> pieces;
};

} // namespace ZARV::Web
