#pragma once

#include "framework/text/Match.h"

#include <vector>

namespace ZARV {

// Post-order walk over the state tree of a successful match, children left
// to right. An explicit stack keeps long repetitions off the call stack.
class Match<char>::StateIterator {
public:
    struct Entry {
        const Pattern::State* state;
        std::uint32_t child;  // next child to visit
        std::uint32_t offset; // from the start of the match
        std::uint32_t length;
    };

    explicit StateIterator(const Pattern::State& root);

    bool atEnd() const { return stack.empty(); }
    void advance();

    // The current node; valid while not atEnd().
    const Pattern::State& state() const { return *current().state; }
    std::uint32_t offset() const { return current().offset; }
    std::uint32_t length() const { return current().length; }
    // The root has depth 1.
    std::uint32_t depth() const { return static_cast<std::uint32_t>(stack.size()); }

private:
    const Entry& current() const;
    void descend();

    std::vector<Entry> stack;
};

} // namespace ZARV
