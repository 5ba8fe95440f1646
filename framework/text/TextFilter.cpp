/*
 * Implements filters that trim, collapse or delete bytes, plus helpers for strings. The in-place
 * forms first drop what they can at the edges by moving begin or cutting length, which costs no
 * copying. Inner bytes are removed by the copying forms, whose write position never passes the
 * read position, so source and destination may be the same.
 */
#include "framework/text/TextFilter.h"

#include <cstring>
#include <limits>
#include <locale>
#include <vector>

namespace ZARV {

void SelectionFilter<char>::apply(char*& begin, std::uint32_t& length)
{
    const char* selected = begin;
    select(selected, length);
    // Carries the offset over to the writable pointer without casting const away.
    begin += selected - begin;
}

void SelectionFilter<char>::apply(const char* source, char* destination, std::uint32_t& length)
{
    select(source, length);
    // The ranges may overlap, which memcpy would not allow. An empty range may come with null
    // pointers, so it is skipped.
    if (length > 0)
        std::memmove(destination, source, length);
}

void Trim<char>::select(const char*& begin, std::uint32_t& length)
{
    if (side == Front || side == Both) {
        while (length > 0 && symbols.count(*begin) != 0) {
            ++begin;
            --length;
        }
    }
    if (side == Back || side == Both) {
        while (length > 0 && symbols.count(begin[length - 1]) != 0)
            --length;
    }
}

void Shrink<char>::apply(const char* source, char* destination, std::uint32_t& length)
{
    std::uint32_t read = 0, written = 0;
    while (read < length) {
        const char byte = source[read++];
        destination[written++] = byte;
        if (byte == symbol) {
            // The first byte of the run is already written; the rest are only read past.
            while (read < length && source[read] == symbol)
                ++read;
        }
    }
    length = written;
}

void Shrink<char>::apply(char*& begin, std::uint32_t& length)
{
    if (length < 2)
        return;
    // The outer runs shrink by narrowing the range, only the inner ones by copying.
    while (length >= 2 && begin[0] == symbol && begin[1] == symbol) {
        ++begin;
        --length;
    }
    while (length >= 2 && begin[length - 1] == symbol && begin[length - 2] == symbol)
        --length;
    // With a blank as symbol, "  a  b  " is narrowed from 8 bytes to 6 above, and this call
    // removes one inner blank, leaving 5.
    apply(begin, begin, length);
}

std::uint32_t StopMatch<char>::matchAt(const char* text, std::uint32_t remaining)
{
    // Only the preferred match counts; if that one is empty, longer alternatives are not tried.
    return matcher.match(*pattern, text, remaining) ? matcher.length() : 0;
}

void StopMatch<char>::apply(const char* source, char* destination, std::uint32_t& length)
{
    std::uint32_t remaining = length, written = 0;
    while (remaining > 0) {
        if (const std::uint32_t matched = matchAt(source, remaining)) {
            source += matched;
            remaining -= matched;
        } else {
            destination[written++] = *source++;
            --remaining;
        }
    }
    length = written;
}

void StopMatch<char>::apply(char*& begin, std::uint32_t& length)
{
    while (length > 0) {
        const std::uint32_t matched = matchAt(begin, length);
        if (matched == 0)
            break;
        begin += matched;
        length -= matched;
    }
    if (length < 2)
        return;
    // Position 0 is known not to match. Removing "ab" from "xaby" matches at 1, copies the last
    // byte there and gives length 2.
    for (std::uint32_t at = 1; at < length; ++at) {
        if (const std::uint32_t matched = matchAt(begin + at, length - at)) {
            std::uint32_t rest = length - at - matched;
            apply(begin + at + matched, begin + at, rest);
            length = at + rest;
            return;
        }
    }
}

namespace Text {

std::string filterText(Filter<char>& filter, const std::string& text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw BoundException<std::uint64_t>(text.size(), std::numeric_limits<std::uint32_t>::max());
    // Large enough because no filter lengthens its input.
    std::vector<char> buffer(text.size());
    auto length = static_cast<std::uint32_t>(text.size());
    filter.apply(text.data(), buffer.data(), length);
    return std::string(buffer.data(), length);
}

void lowercase(std::string& text)
{
    // The classic locale keeps the result independent of the global one.
    if (!text.empty())
        std::use_facet<std::ctype<char>>(std::locale::classic()).tolower(text.data(), text.data() + text.size());
}

} // namespace Text

} // namespace ZARV
