#pragma once

#include <cstddef>
#include <string>

namespace ZARV::Text {

// The text for a message: whole up to limit bytes, else its first bytes up to
// a character boundary and "…", so that a hostile line stays a short quote.
std::string excerpt(const std::string& text, std::size_t limit = 80);

} // namespace ZARV::Text
