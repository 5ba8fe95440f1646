#pragma once

#include "framework/text/Match.h"
#include "framework/text/Matcher.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZARV {

template <class T>
class Filter;
template <class T>
class SelectionFilter;
template <class T>
class Trim;
template <class T>
class Shrink;
template <class T>
class StopMatch;

// Cleans raw byte ranges before they are parsed.
template <>
class Filter<char> {
public:
    virtual ~Filter() = default;
    // In place: may move begin forward, shorten length and rewrite bytes inside the range.
    virtual void apply(char*& begin, std::uint32_t& length) = 0;
    // Copying: destination may equal source, every filter writes at or before what it reads.
    virtual void apply(const char* source, char* destination, std::uint32_t& length) = 0;
};

// A filter that only narrows the range to a sub-range.
template <>
class SelectionFilter<char> : public Filter<char> {
public:
    void apply(char*& begin, std::uint32_t& length) override;
    void apply(const char* source, char* destination, std::uint32_t& length) override;
    virtual void select(const char*& begin, std::uint32_t& length) = 0;
};

template <>
class Trim<char> : public SelectionFilter<char> {
public:
    enum Side : std::uint32_t { Front = 0, Back = 1, Both = 2 };

    Trim(const std::string& symbols, std::uint32_t side) : symbols(symbols.begin(), symbols.end()), side(side) {}
    void select(const char*& begin, std::uint32_t& length) override;

    const Match<char>::Set symbols;
    const std::uint32_t side;
};

// Reduces every run of symbol to a single one.
template <>
class Shrink<char> : public Filter<char> {
public:
    explicit Shrink(char symbol) : symbol(symbol) {}
    void apply(char*& begin, std::uint32_t& length) override;
    void apply(const char* source, char* destination, std::uint32_t& length) override;

    const char symbol;
};

// Removes every match of a pattern, found from left to right. Empty matches
// remove nothing.
template <>
class StopMatch<char> : public Filter<char> {
public:
    explicit StopMatch(Match<char>::Pattern* pattern) : pattern(pattern) {}
    void apply(char*& begin, std::uint32_t& length) override;
    void apply(const char* source, char* destination, std::uint32_t& length) override;

private:
    // Length of a non-empty match at text, or 0.
    std::uint32_t matchAt(const char* text, std::uint32_t remaining);

    const std::unique_ptr<Match<char>::Pattern> pattern;
    Match<char>::Matcher matcher;
};

namespace Text {

// The text passed through the filter's copying form.
std::string filterText(Filter<char>& filter, const std::string& text);

// Lower case in the "C" locale, in place.
void lowercase(std::string& text);

} // namespace Text

} // namespace ZARV
