/*
 * Pins down a backtracking matcher: which lengths a pattern yields at the start of a text and in
 * what order, which captures the match leaves, and how fast long lines are decided. Patterns are
 * trees of nodes built bottom-up, of which the tests hold the root. A Matcher runs a pattern over
 * a text and next() moves it to the following alternative; CaptureMap and StateIterator then read
 * the state of the match it stands on, so they come after a call to match().
 */
#include "framework/text/Match.h"
#include "framework/text/CaptureMap.h"
#include "framework/text/Matcher.h"
#include "framework/text/StateIterator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ZARV;
using M = Match<char>;
constexpr auto unbounded = MatchRepeatConstants::unbounded;

// Every match of the pattern at the start of the text, in enumeration order.
std::vector<std::uint32_t> allLengths(const M::Pattern& pattern, const std::string& text)
{
    std::vector<std::uint32_t> lengths;
    M::Matcher matcher;
    // Capped at 100 lengths, so an enumeration that never ends gives a wrong list instead of a
    // hanging test.
    for (bool found = matcher.match(pattern, text); found && lengths.size() < 100; found = matcher.next())
        lengths.push_back(matcher.length());
    return lengths;
}

// Makes a new node on each call, so that no two places in a tree share one.
M::Pattern* a() { return new M::Symbol('a'); }

// The size is that of the whole array, and the set built from it also matches NUL, as
// WhitespaceHoldsNul checks.
M::SymbolSet* whitespace() { return new M::SymbolSet(M::whitespace, sizeof M::whitespace); }

struct EnumerationCase {
    const char* name;
    // A factory rather than a tree: parameters are copied around by the test framework, and each
    // test builds and frees a tree of its own.
    std::function<M::Pattern*()> grammar;
    std::string text;
    std::vector<std::uint32_t> lengths;
};

// Found by the test framework when it prints a parameter; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const EnumerationCase& c, std::ostream* out) { *out << c.name; }

class Enumeration : public testing::TestWithParam<EnumerationCase> {};

TEST_P(Enumeration, YieldsMatchesInOrderOfPreference)
{
    const auto& c = GetParam();
    std::unique_ptr<M::Pattern> pattern(c.grammar());
    EXPECT_EQ(allLengths(*pattern, c.text), c.lengths);
}

// The lengths list the complete enumeration, so a missing, extra or reordered match fails. For
// RepeatTriesAlternativesOfLastRepetition on "aa": a and a give 2; "aa" does not fit at offset 1,
// so the run shrinks to one a and gives 1; that repetition's other alternative "aa" gives 2; no
// repetition gives 0. An empty list means that the first match() already fails.
INSTANTIATE_TEST_SUITE_P(
    Match, Enumeration,
    testing::Values(
        EnumerationCase{
            "RepeatNeverMatchingGivesEmptyOnce", [] { return new M::Repeat(a(), 0, unbounded); }, "bbb", {0}},
        EnumerationCase{
            "RepeatLongestFirstEmptyLast", [] { return new M::Repeat(a(), 0, unbounded); }, "aaa", {3, 2, 1, 0}},
        EnumerationCase{"RepeatBelowMinimumFails", [] { return new M::Repeat(a(), 2, 3); }, "a", {}},
        EnumerationCase{"RepeatStopsAtMaximum", [] { return new M::Repeat(a(), 2, 3); }, "aaaa", {3, 2}},
        EnumerationCase{"RepeatZeroMaximumOnlyEmpty", [] { return new M::Repeat(a(), 0, 0); }, "aaa", {0}},
        // Alternatives of the last repetition come before shorter runs.
        EnumerationCase{
            "RepeatTriesAlternativesOfLastRepetition",
            [] { return new M::Repeat((new M::Disjunction())->add(a())->add(new M::Fixed("aa", 2)), 0, unbounded); },
            "aa",
            {2, 1, 2, 0}},
        EnumerationCase{"DisjunctionRestartedAfterBacktracking",
                        [] {
                            // On "bb" the optional symbol first takes one b and the disjunction
                            // the other, leaving nothing for the last b. When the symbol is given
                            // back, the disjunction has to try its alternatives from the first
                            // again, now at offset 0; had it stayed exhausted, the match of length
                            // 2 would be lost.
                            return (new M::Sequence())
                                ->add(new M::Repeat(new M::AnySymbol(), 0, 1))
                                ->add((new M::Disjunction())->add(a())->add(new M::Symbol('b')))
                                ->add(new M::Symbol('b'))
                                ->add(new M::End());
                        },
                        "bb",
                        {2}},
        EnumerationCase{"SequenceBacktracksIntoEarlierElement",
                        [] {
                            // The repetition takes all four symbols and gives them back one by
                            // one. A b follows after three symbols, for length 4, and after one
                            // symbol, for length 2; after two or none an a follows.
                            return (new M::Sequence())
                                ->add(new M::Repeat(new M::AnySymbol(), 0, unbounded))
                                ->add(new M::Symbol('b'));
                        },
                        "abab",
                        {4, 2}},
        EnumerationCase{"EmptySequenceAtEnd", [] { return new M::Sequence(); }, "", {0}},
        EnumerationCase{"EmptySequenceBeforeInput", [] { return new M::Sequence(); }, "x", {}},
        EnumerationCase{"EmptyDisjunction", [] { return new M::Disjunction(); }, "x", {}},
        EnumerationCase{"EndWithoutInput", [] { return new M::End(); }, "", {0}},
        EnumerationCase{"EndBeforeSymbol", [] { return new M::End(); }, "a", {}},
        EnumerationCase{"EmptyFixed", [] { return new M::Fixed(nullptr, 0); }, "x", {0}},
        EnumerationCase{"FixedPrefix", [] { return new M::Fixed("ab", 2); }, "abc", {2}},
        EnumerationCase{"FixedLongerThanText", [] { return new M::Fixed("abc", 3); }, "ab", {}},
        EnumerationCase{"AntiOtherSymbol", [] { return new M::Anti(new M::Symbol('"')); }, "x", {1}},
        EnumerationCase{"AntiOwnSymbol", [] { return new M::Anti(new M::Symbol('"')); }, "\"", {}},
        EnumerationCase{"AntiAtEnd", [] { return new M::Anti(new M::Symbol('"')); }, "", {}},
        EnumerationCase{"AntiOfLongerPattern", [] { return new M::Anti(new M::Fixed("ab", 2)); }, "ac", {1}},
        EnumerationCase{"RangeInside", [] { return new M::Range('0', '9'); }, "7", {1}},
        EnumerationCase{"RangeHighBytesAreNegative", [] { return new M::Range('0', '9'); }, "\x80", {}},
        EnumerationCase{"RangeHighBytesAreNegativeFF", [] { return new M::Range('0', '9'); }, "\xff", {}},
        EnumerationCase{"RangeOfNegativeBytes", [] { return new M::Range('\x80', '\xff'); }, "\x90", {1}},
        EnumerationCase{"RangeReversedNeverMatches", [] { return new M::Range('9', '0'); }, "5", {}},
        EnumerationCase{"WhitespaceHoldsNul", [] { return whitespace(); }, std::string(1, '\0'), {1}},
        EnumerationCase{"WhitespaceRefusesLetter", [] { return whitespace(); }, "x", {}},
        // A repeated pattern that matches nothing must not loop forever.
        EnumerationCase{"RepeatOfEmptyMatchTerminates",
                        [] { return new M::Repeat(new M::Fixed(nullptr, 0), 0, unbounded); },
                        "x",
                        {0, 0}},
        EnumerationCase{"NestedRepeatTerminates",
                        [] { return new M::Repeat(new M::Repeat(a(), 0, unbounded), 3, unbounded); },
                        "aa",
                        {2, 2, 1, 0}}),
    [](const testing::TestParamInfo<EnumerationCase>& info) { return std::string(info.param.name); });

TEST(Match, RepeatRefusesMinimumAboveMaximum)
{
    try {
        M::Repeat repeat(a(), 3, 2);
        FAIL() << "no exception";
    } catch (const BoundException<unsigned>& e) {
        // The minimum is reported as the value at fault and the maximum as its bound.
        EXPECT_EQ(e.value, 3u);
        EXPECT_EQ(e.bound, 2u);
    }
}

TEST(Match, ChildOutOfRangeRaisesBound)
{
    // add() hands back the node it was called on, so the whole chain evaluates to the root.
    std::unique_ptr<M::Pattern> pattern((new M::Sequence())->add(a())->add(a()));
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(*pattern, "aa"));
    EXPECT_EQ(matcher.state().childCount(), 2u);
    try {
        // Two children have the indices 0 and 1, so 2 is the first one refused. The bound reported
        // is the count, not the last index.
        matcher.state().child(2);
        FAIL() << "no exception";
    } catch (const BoundException<unsigned>& e) {
        EXPECT_EQ(e.value, 2u);
        EXPECT_EQ(e.bound, 2u);
    }
    // A symbol is a leaf, so even index 0 is out of range.
    EXPECT_THROW(matcher.state().child(0).child(0), BoundException<unsigned>);
}

TEST(Match, CapturesUnderRepeatComeInTextOrder)
{
    std::unique_ptr<M::Pattern> pattern(
        (new M::Sequence())->add(new M::Repeat(new M::Symbol('a', 7), 0, unbounded, 8))->add(new M::Symbol('b', 9)));
    // Captures point into this string instead of holding copies, as the pointer comparisons below
    // show, so it has to outlive them.
    const std::string text = "aaab";
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(*pattern, text));
    M::CaptureMap map(matcher);

    // Depth counts from 1 at the root: the sequence is 1, the repetition 2 and its symbols 3.
    const auto& as = map.captures(7);
    ASSERT_EQ(as.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(as[i].text, text.data() + i);
        EXPECT_EQ(as[i].length, 1u);
        EXPECT_EQ(as[i].depth, 3u);
    }
    EXPECT_EQ(map.capture(8).string(), "aaa");
    EXPECT_EQ(map.capture(8).depth, 2u);
    EXPECT_EQ(map.capture(9).text, text.data() + 3);
    EXPECT_EQ(map.capture(M::defaultId).length, 4u);
    // captures() answers an id without matches with an empty list, whereas capture() insists on
    // exactly one match and throws for none as well as for three.
    EXPECT_TRUE(map.captures(42).empty());

    try {
        map.capture(7);
        FAIL() << "no exception";
    } catch (const M::UnexpectedNumberOfMatches& e) {
        EXPECT_EQ(e.got, 3u);
        EXPECT_EQ(e.expected, 1u);
        EXPECT_EQ(e.message(), "Got 3 matches but expected 1 matches. ");
    }
    EXPECT_THROW(map.capture(42), M::UnexpectedNumberOfMatches);
}

TEST(Match, CapturesFollowTheFinalMatchAfterBacktracking)
{
    // The repetition first takes everything and has to give back the last b.
    std::unique_ptr<M::Pattern> pattern(
        (new M::Sequence())
            ->add(new M::Repeat(new M::AnySymbol(), 0, unbounded, 1))
            ->add((new M::Disjunction(2))->add(new M::Fixed("bc", 2))->add(new M::Symbol('b')))
            ->add(new M::End()));
    const std::string text = "abab";
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(*pattern, text));
    M::CaptureMap map(matcher);
    EXPECT_EQ(map.capture(1).string(), "aba");
    // At offset 3 "bc" no longer fits, so the disjunction settles on its second alternative, a
    // single b.
    EXPECT_EQ(map.capture(2).text, text.data() + 3);
    EXPECT_EQ(map.capture(2).length, 1u);
    // The repetition ends with three symbols after trying four; a node left over from the longer
    // run would make this 7.
    EXPECT_EQ(map.captures(M::defaultId).size(), 3u + 1u + 1u + 1u); // symbols, chosen alternative, End, root
}

TEST(Match, LeafRootIsCapturedOnce)
{
    M::Fixed pattern("abc", 3, 5);
    // The trailing d does not matter: a match has to begin at the start of the text but reaches
    // its end just when the pattern asks for End.
    const std::string text = "abcd";
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(pattern, text));
    M::CaptureMap map(matcher);
    EXPECT_EQ(map.capture(5).length, 3u);
    EXPECT_EQ(map.capture(5).depth, 1u);
}

TEST(Match, PostOrderWalkReportsOffsetsAndDepths)
{
    std::unique_ptr<M::Pattern> pattern(
        (new M::Sequence(0))
            ->add((new M::Sequence(1))->add(new M::Symbol('x', 2))->add(new M::Fixed("yz", 2, 3)))
            ->add(new M::End(4)));
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(*pattern, "xyz"));
    std::vector<std::vector<std::uint32_t>> visits;
    for (M::StateIterator node(matcher.state()); !node.atEnd(); node.advance())
        visits.push_back({node.state().id, node.offset(), node.length(), node.depth()});
    // Rows hold id, offset, length and depth. Children come before their parent, so the offset has
    // to step back for the parent: node 1 follows "yz" at offset 1 yet starts at 0, with length 1
    // + 2 = 3. End takes no input but is still visited, at offset 3 with length 0.
    const std::vector<std::vector<std::uint32_t>> expected{
        {2, 0, 1, 3}, {3, 1, 2, 3}, {1, 0, 3, 2}, {4, 3, 0, 2}, {0, 0, 3, 1}};
    EXPECT_EQ(visits, expected);
}

TEST(Match, CapturesOfFailedMatchAreRefused)
{
    M::Symbol pattern('a');
    M::Matcher matcher;
    EXPECT_FALSE(matcher.match(pattern, "b"));
    // Building the map after a failed match is allowed; asking it for captures is what throws.
    M::CaptureMap map(matcher);
    EXPECT_THROW(map.captures(0), AccessException);
}

TEST(Match, MatcherReusesStateForSamePattern)
{
    M::Repeat pattern(a(), 0, unbounded);
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(pattern, "aaa"));
    ASSERT_TRUE(matcher.next());
    EXPECT_EQ(matcher.length(), 2u);
    // The matcher stands on the second alternative here. A new match() has to start the
    // enumeration over, with the longest run first.
    ASSERT_TRUE(matcher.match(pattern, "aa"));
    EXPECT_EQ(matcher.length(), 2u);
    // A different pattern needs a state of its own, so the kept one must not be used for it.
    M::Symbol other('b');
    EXPECT_TRUE(matcher.match(other, "b"));
    EXPECT_EQ(matcher.length(), 1u);
}

TEST(Match, MatcherRefusesTextsBeyondSignedRemainingCount)
{
    M::AnySymbol pattern;
    M::Matcher matcher;
    // The length 0x80000000 is 2^31, one more than a signed 32-bit count can hold. After the
    // refusal the same matcher still has to work.
    const char byte = 'x';
    // Refused before any byte is read, so the length need not be backed by memory.
    EXPECT_THROW(matcher.match(pattern, &byte, 0x80000000u), BoundException<unsigned>);
    EXPECT_TRUE(matcher.match(pattern, &byte, 1));
}

// The palette entry grammar: symbol, whitespace, three numbers each followed
// by whitespace or the end of the line.
std::unique_ptr<M::Pattern> paletteEntry()
{
    // At least one whitespace symbol is needed, so "xy 1 2 3" fails right after the x.
    auto run = [] { return new M::Repeat(whitespace(), 1, unbounded); };
    // Id 0 marks the numbers alone, which lets the tests fetch them with captures(0). A number is
    // a run of digits and dots in any mix, so "1..2" passes the grammar too.
    auto number =
        new M::Repeat((new M::Disjunction())->add(new M::Range('0', '9'))->add(new M::Symbol('.')), 1, unbounded, 0);
    // End takes no input, so without trailing whitespace it can match twice in the same place:
    // once to close the third field and once to close the line.
    auto field = (new M::Sequence())->add(number)->add((new M::Disjunction())->add(run())->add(new M::End()));
    return std::unique_ptr<M::Pattern>(
        (new M::Sequence())->add(new M::AnySymbol(1))->add(run())->add(new M::Repeat(field, 3, 3))->add(new M::End()));
}

TEST(Match, PaletteEntryCaptures)
{
    auto pattern = paletteEntry();
    // The blank and carriage return at the end belong to the third field's whitespace, so a line
    // read with its carriage return is accepted.
    const std::string line = "x\t0.5 1  .25 \r";
    M::Matcher matcher;
    ASSERT_TRUE(matcher.match(*pattern, line));
    M::CaptureMap map(matcher);
    EXPECT_EQ(map.capture(1).string(), "x");
    const auto& numbers = map.captures(0);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0].string(), "0.5");
    EXPECT_EQ(numbers[1].string(), "1");
    EXPECT_EQ(numbers[2].string(), ".25");

    // Refused in turn: no symbol, too few numbers, too many, a sign, an exponent, and a symbol of
    // two characters.
    for (const char* refused : {"", "x 1 2", "x 1 2 3 4", "x 1 -2 3", "x 1e3 2 3", "xy 1 2 3"})
        EXPECT_FALSE(matcher.match(*pattern, refused)) << refused;
}

// Sanitizers slow every allocation down several times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr double secondsLimit = 5.0;
#else
constexpr double secondsLimit = 1.0;
#endif

TEST(Match, LongPaletteLinesAreDecidedQuickly)
{
    const std::size_t size = 100000;
    // Fills the middle so that the line has exactly size characters: between "x " and " 0 0" go
    // 100000 - 2 - 4 = 99994 digits.
    auto pad = [&](std::string head, char fill, const std::string& tail) {
        head.append(size - head.size() - tail.size(), fill);
        return head + tail;
    };
    struct Line {
        std::string text;
        bool matches;
    };
    // The refused lines are the hard ones for a backtracking matcher, since a long run can be
    // given back symbol by symbol before the line is known to fail.
    const std::vector<Line> lines{
        {pad("x ", '1', " 0 0"), true},
        {pad("x ", '1', " 0"), false},
        {pad("x", ' ', "1 1 1"), true},
        {pad("x", ' ', "1 1"), false},
        {pad("x ", '.', " 1 1x"), false},
        {[&] {
             // The length grows from 1 by 2 up to 99999, which makes 49999 numbers; the closing
             // blank brings it to 100000.
             std::string text = "x";
             while (text.size() + 2 <= size)
                 text += " 1";
             return text + " ";
         }(),
         false},
    };
    auto pattern = paletteEntry();
    for (const auto& line : lines) {
        ASSERT_EQ(line.text.size(), size);
        // The clock starts before the matcher is made and stops after the captures are read, so
        // setting up the state and walking it count towards the limit.
        const auto start = std::chrono::steady_clock::now();
        M::Matcher matcher;
        const bool matched = matcher.match(*pattern, line.text);
        if (matched) {
            EXPECT_EQ(M::CaptureMap(matcher).captures(0).size(), 3u);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(matched, line.matches) << line.text.substr(0, 20);
        EXPECT_LT(elapsed.count(), secondsLimit) << line.text.substr(0, 20);
    }
}

} // namespace
