#pragma once

#include "framework/text/Match.h"

#include <map>
#include <string>
#include <vector>

namespace ZARV {

struct Match<char>::Capture {
    const char* text;
    std::uint32_t length;
    std::uint32_t depth;

    std::string string() const { return std::string(text, length); }
};

// The pieces of text matched under each identifier, in visiting order, of the
// current match of a matcher. Built on the first lookup.
class Match<char>::CaptureMap {
public:
    explicit CaptureMap(const Matcher& matcher) : matcher(matcher) {}

    // Empty when no node carries the identifier.
    const std::vector<Capture>& captures(std::uint32_t id) const;
    // Raises UnexpectedNumberOfMatches unless exactly one node carries it.
    const Capture& capture(std::uint32_t id) const;

private:
    const Matcher& matcher;
    mutable bool built = false;
    mutable std::map<std::uint32_t, std::vector<Capture>> map;
};

} // namespace ZARV
