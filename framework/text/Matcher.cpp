/*
 * Runs a pattern over a text by driving a single root state. match() creates or resets that state
 * and takes its first result, and next() asks it for another over the remembered text. length()
 * and state() read it, but only while the last attempt succeeded.
 */
#include "framework/text/Matcher.h"

#include <cstdint>
#include <limits>

namespace ZARV {

bool Match<char>::Matcher::match(const Pattern& with, const char* text, std::uint32_t length)
{
    // States count the remaining symbols in signed 32 bits.
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw BoundException<unsigned>(length, std::numeric_limits<std::int32_t>::max());
    // Patterns are compared by address. A reused state must be reset, or it would continue the
    // previous enumeration.
    if (root && pattern == &with) {
        root->reset();
    } else {
        root = with.createState();
        pattern = &with;
    }
    start = text;
    size = length;
    success = root->next(start, static_cast<std::int32_t>(size));
    return success;
}

bool Match<char>::Matcher::match(const Pattern& with, const std::string& text)
{
    // Tested before the cast, which would turn 2^32 + 5 bytes into 5.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw BoundException<std::uint64_t>(text.size(), std::numeric_limits<std::uint32_t>::max());
    return match(with, text.data(), static_cast<std::uint32_t>(text.size()));
}

bool Match<char>::Matcher::next()
{
    if (!root)
        throw UninitializedException("matcher");
    success = root->next(start, static_cast<std::int32_t>(size));
    return success;
}

std::uint32_t Match<char>::Matcher::length() const { return state().length(); }

const Match<char>::Pattern::State& Match<char>::Matcher::state() const
{
    if (!success)
        throw AccessException("match", "the text did not match");
    return *root;
}

} // namespace ZARV
