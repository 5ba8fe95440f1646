/*
 * Tests for an entry by opening a reader and dropping it at once.
 */
#include "framework/stream/Package.h"

namespace ZARV {

bool Package::exists(const std::string& name) { return openReader(name) != nullptr; }

} // namespace ZARV
