#pragma once

#include <cstddef>
#include <string>

namespace ZARV::Text {

// The text for a message: whole up to limit bytes, else its first bytes up to
// a character boundary and "…", so that a hostile line stays a short quote.
// Control bytes are escaped.
std::string excerpt(const std::string& text, std::size_t limit = 80);

// The text with its control bytes but the tab written as \x1b and the like,
// so that quoted input cannot send a terminal escape sequences.
std::string escaped(const std::string& text);

// A message of one or more lines for a terminal: each line escaped, the line
// feeds between them kept, so that a file name cannot send one either.
std::string escapedLines(const std::string& text);

// The bytes of the UTF-8 character text starts with: 2 to 4 for a well-formed
// sequence, else 1 (0 for an empty text).
std::size_t utf8Length(const std::string& text);

} // namespace ZARV::Text
