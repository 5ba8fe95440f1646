#pragma once

#include "framework/text/Match.h"

#include <string>

namespace ZARV {

// Matches a pattern against whole texts and keeps the state of the last
// match for inspection. Its state is reused while the pattern stays the same.
class Match<char>::Matcher {
public:
    Matcher() = default;

    // The first (preferred) match of pattern at the start of the text.
    bool match(const Pattern& pattern, const char* text, std::uint32_t length);
    // Captures point into the text, so it must outlive their use.
    bool match(const Pattern& pattern, const std::string& text);
    // The next match in order of preference over the same text.
    bool next();

    bool matched() const { return success; }
    const char* text() const { return start; }
    std::uint32_t textLength() const { return size; }
    // Length of the current match; valid while matched().
    std::uint32_t length() const;
    // Root of the current match tree; valid while matched().
    const Pattern::State& state() const;

private:
    const Pattern* pattern = nullptr;
    std::unique_ptr<Pattern::State> root;
    const char* start = nullptr;
    std::uint32_t size = 0;
    bool success = false;
};

} // namespace ZARV
