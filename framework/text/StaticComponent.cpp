/*
 * Writes the stored content unchanged and leaves the bindings unused.
 */
#include "framework/text/StaticComponent.h"

namespace ZARV::Web {

void StaticComponent::write(TextWriter& writer, const Bindings&) const { writer.write(content); }

} // namespace ZARV::Web
