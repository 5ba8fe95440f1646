/*
 * Runs text filters over short inputs and compares what remains. The shared test wants the same
 * result from Text::filterText, from the in-place form, which adjusts the start and length it is
 * given, and from the copying form with one buffer as both source and destination. Trim cuts
 * symbols off the ends, Shrink reduces a run of one symbol to a single one, and StopMatch drops
 * the matches of a pattern.
 */
#include "framework/text/TextFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace ZARV;
using M = Match<char>;

// Runs the in-place form over a copy and returns the selected range.
std::string inPlace(Filter<char>& filter, std::string text)
{
    char* begin = text.data();
    auto length = static_cast<std::uint32_t>(text.size());
    filter.apply(begin, length);
    // A filter may narrow the range from either side but must not leave the buffer.
    EXPECT_GE(begin, text.data());
    EXPECT_LE(begin + length, text.data() + text.size());
    return std::string(begin, length);
}

struct FilterCase {
    const char* name;
    // Builds a new filter for each test, which then owns and deletes it.
    std::function<Filter<char>*()> filter;
    std::string text;
    std::string expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class Filters : public testing::TestWithParam<FilterCase> {};

// Both forms must agree; the copying form is also run onto its own source.
TEST_P(Filters, InPlaceAndCopyingFormsAgree)
{
    const auto& c = GetParam();
    std::unique_ptr<Filter<char>> filter(c.filter());
    EXPECT_EQ(Text::filterText(*filter, c.text), c.expected);
    EXPECT_EQ(inPlace(*filter, c.text), c.expected);

    std::string overlapping = c.text;
    auto length = static_cast<std::uint32_t>(overlapping.size());
    // Sharing one buffer works as long as the filter does not overwrite symbols that it has yet to
    // read.
    filter->apply(overlapping.data(), overlapping.data(), length);
    // Past the new length the buffer may still hold old symbols, so just the front is compared.
    EXPECT_EQ(overlapping.substr(0, length), c.expected);
}

Filter<char>* quotesAndEquals() { return new StopMatch<char>(new M::SymbolSet("\"=", 2)); }

// Texts holding a NUL are built with an explicit length, since a string made from a bare literal
// would stop at it. StopMatch goes over the text once: in "aabbabab" it keeps a, drops "ab", keeps
// b and drops "ab" twice. The "ab" that remains is not searched again.
INSTANTIATE_TEST_SUITE_P(
    Text, Filters,
    testing::Values(
        FilterCase{"TrimBackLineEnd", [] { return new Trim<char>("\r\n", Trim<char>::Back); }, "abc\r\n", "abc"},
        FilterCase{"TrimBackKeepsFront", [] { return new Trim<char>("\r\n", Trim<char>::Back); }, "\r\nabc", "\r\nabc"},
        FilterCase{"TrimFront", [] { return new Trim<char>(" ", Trim<char>::Front); }, "  a b  ", "a b  "},
        FilterCase{"TrimBoth", [] { return new Trim<char>(std::string(" \0", 2), Trim<char>::Both); },
                   std::string(" \0a\0 ", 5), "a"},
        FilterCase{"TrimOnlySymbols", [] { return new Trim<char>(" \t", Trim<char>::Both); }, " \t \t", ""},
        FilterCase{"TrimEmpty", [] { return new Trim<char>(" ", Trim<char>::Both); }, "", ""},
        FilterCase{"ShrinkRuns", [] { return new Shrink<char>('"'); }, "\"\"\"a\"\"", "\"a\""},
        FilterCase{"ShrinkInnerRuns", [] { return new Shrink<char>('-'); }, "a--b---c-d", "a-b-c-d"},
        FilterCase{"ShrinkOnlySymbols", [] { return new Shrink<char>('-'); }, "----", "-"},
        FilterCase{"ShrinkSingleSymbol", [] { return new Shrink<char>('-'); }, "-", "-"},
        FilterCase{"ShrinkEmpty", [] { return new Shrink<char>('-'); }, "", ""},
        FilterCase{"StopMatchRemovesEveryMatch", quotesAndEquals, "key=\"v\"", "keyv"},
        FilterCase{"StopMatchLeadingMatches", quotesAndEquals, "\"=\"ab", "ab"},
        FilterCase{"StopMatchOnlyMatches", quotesAndEquals, "\"=\"", ""},
        FilterCase{"StopMatchNoMatch", quotesAndEquals, "abc", "abc"},
        FilterCase{"StopMatchLongerPattern", [] { return new StopMatch<char>(new M::Fixed("ab", 2)); }, "aabbabab",
                   "ab"},
        FilterCase{"StopMatchKeepsAllButQuotesAndEquals",
                   [] { return new StopMatch<char>(new M::Anti(new M::SymbolSet("\"=", 2))); },
                   std::string("\"Width\"=\"3\"\n\0", 13), "\"\"=\"\""},
        // An empty match would make no progress; it removes nothing instead.
        FilterCase{"StopMatchIgnoresEmptyMatches", [] { return new StopMatch<char>(new M::Fixed(nullptr, 0)); }, "abc",
                   "abc"}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(Text, ShrinkLeavesShortRangeUntouched)
{
    Shrink<char> filter('"');
    std::string text = "\"";
    char* begin = text.data();
    // With one symbol there is nothing to shrink, and start and length have to stay as they were,
    // not just the text.
    std::uint32_t length = 1;
    filter.apply(begin, length);
    EXPECT_EQ(begin, text.data());
    EXPECT_EQ(length, 1u);
}

TEST(Text, LowercaseOnlyChangesAsciiLetters)
{
    // The last two bytes are capital letters in Latin-1, which a locale-dependent conversion could
    // change.
    std::string text = "PNG.JpEg-\xC4\xD6";
    Text::lowercase(text);
    EXPECT_EQ(text, "png.jpeg-\xC4\xD6");
}

} // namespace
