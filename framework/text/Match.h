/*
 * Defines grammars over bytes: pattern objects describe what to match, and the state objects they
 * create carry the progress of one attempt. Patterns take ownership of the sub-patterns handed to
 * them as raw pointers, so deleting the root frees the whole tree. A fresh state is driven by
 * calling next() at one position until it returns false, and reset() makes it ready for another
 * position. After a success the states form a tree through childCount() and child(), which
 * StateIterator walks to recover ids, offsets and lengths.
 */
#pragma once

#include "framework/core/Exception.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace ZARV {

// Left undefined, so using Match with a type that has no specialization fails to compile.
template <class T>
class Match;

// Supplies the maximum of a repetition without upper limit; it is an ordinary
// count that a repetition simply never reaches.
struct MatchRepeatConstants {
    static constexpr std::uint32_t unbounded = 0xFFFFFFFF;
};

// Grammars built at run time as trees of patterns. A pattern creates states;
// a state enumerates, with backtracking, every way its pattern matches at one
// position of a text, most preferred first.
template <>
class Match<char> {
public:
    // Ids need not be unique. A caller gives its own values to the nodes it wants to recognise in
    // the state tree, as ReplaceComponent does with 0, 1 and 2, and passes over nodes that carry
    // this one.
    static constexpr std::uint32_t defaultId = 0xFFFFFFFF;

    // Blank, tab, line feed and carriage return. Sets are built from it with
    // sizeof, so its terminating NUL is a member too.
    static constexpr char whitespace[] = " \t\n\r";

    // Bytes are ordered as signed values, so 0x80 to 0xFF sort below '0'.
    struct SignedOrder {
        // The casts fix the order even where plain char is unsigned: 0xE9 compares as -23 and so
        // comes before '0', which is 48.
        bool operator()(char a, char b) const { return static_cast<signed char>(a) < static_cast<signed char>(b); }
    };
    using Set = std::set<char, SignedOrder>;

    class UnexpectedNumberOfMatches : public ExceptionBase<UnexpectedNumberOfMatches> {
    public:
        // Both counts have the same type, so swapped arguments would compile and only garble the
        // report.
        UnexpectedNumberOfMatches(std::uint32_t got, std::uint32_t expected) : got(got), expected(expected) {}
        void writeMessage(std::ostream& out) const override;
        std::uint32_t got, expected;
    };

    // The immutable half of a grammar node. Progress lives in the states, so one pattern can serve
    // several attempts at once, each with its own state.
    class Pattern {
    public:
        class State {
        public:
            explicit State(std::uint32_t id) : id(id) {}
            State(const State&) = delete;
            State& operator=(const State&) = delete;
            virtual ~State() = default;
            // Makes the next call to next() start again from the preferred match. Matcher calls it
            // before reusing a state on another text; a newly created state needs no reset.
            virtual void reset() = 0;
            // Valid after next() returned true.
            virtual std::uint32_t length() const = 0;
            // remaining counts the symbols from text to the end of the input.
            virtual bool next(const char* text, std::int32_t remaining) = 0;
            // Zero marks a leaf, whose length StateIterator takes from length(). For a node with
            // children it adds up the children's lengths instead, so length() of such a node must
            // equal that sum.
            virtual std::uint32_t childCount() const { return 0; }
            // StateIterator keeps the address of the returned state during its walk, so the tree
            // must not be advanced or reset meanwhile.
            virtual const State& child(std::uint32_t index) const;

            const std::uint32_t id;
        };

        explicit Pattern(const std::uint32_t& id) : id(id) {}
        Pattern(const Pattern&) = delete;
        Pattern& operator=(const Pattern&) = delete;
        // The caller owns the state, but the pattern must outlive it: the states of SymbolSet,
        // Fixed and Repeat refer to data held in their pattern.
        virtual std::unique_ptr<State> createState() const = 0;
        virtual ~Pattern() = default;

        const std::uint32_t id;
    };

    // Patterns whose matches are exactly N symbols long; at most one match per reset.
    template <std::uint32_t N>
    class FixedLength : public Pattern {
    public:
        using Pattern::Pattern;

        class State : public Pattern::State {
        public:
            using Pattern::State::State;
            void reset() override { done = false; }
            std::uint32_t length() const override { return N; }
            bool next(const char* text, std::int32_t remaining) override
            {
                // The order matters: a used-up state stops at once, and the length test comes
                // before accepts() so that N symbols can be read there. With N = 1 and nothing
                // remaining this returns false; with N = 0 the end of the input still reaches
                // accepts().
                if (done || remaining < static_cast<std::int32_t>(N) || !accepts(text, remaining))
                    return false;
                // Set only on success, so a failed call leaves the state ready to test again
                // without a reset.
                done = true;
                return true;
            }
            // Called only with at least N symbols remaining. For N = 0 that promises none, so an
            // implementation must check remaining before it reads.
            virtual bool accepts(const char* text, std::int32_t remaining) = 0;

        private:
            bool done = false;
        };
    };

    class Symbol : public FixedLength<1> {
    public:
        Symbol(char symbol, const std::uint32_t& id = defaultId) : FixedLength<1>(id), symbol(symbol) {}
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<1>::State {
        public:
            State(std::uint32_t id, char symbol) : FixedLength<1>::State(id), symbol(symbol) {}
            bool accepts(const char* text, std::int32_t remaining) override;

        private:
            // A copy, unlike the set in SymbolSet::State, which is borrowed.
            const char symbol;
        };

        const char symbol;
    };

    // A range whose low is above its high is accepted and never matches.
    class Range : public FixedLength<1> {
    public:
        Range(char low, char high, const std::uint32_t& id = defaultId) : FixedLength<1>(id), low(low), high(high) {}
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<1>::State {
        public:
            State(std::uint32_t id, char low, char high) : FixedLength<1>::State(id), low(low), high(high) {}
            bool accepts(const char* text, std::int32_t remaining) override;

        private:
            const char low, high;
        };

        const char low, high;
    };

    // Built from whitespace with its sizeof, a set has five members: the four visible in the
    // literal and the NUL.
    class SymbolSet : public FixedLength<1> {
    public:
        // Takes the first count bytes, whatever they are (a terminating NUL included).
        SymbolSet(const char* characters, std::uint32_t count, const std::uint32_t& id = defaultId);
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<1>::State {
        public:
            State(std::uint32_t id, const Set& symbols) : FixedLength<1>::State(id), symbols(symbols) {}
            bool accepts(const char* text, std::int32_t remaining) override;

        private:
            // Borrowed from the pattern, which spares a copy of the set for each state.
            const Set& symbols;
        };

        const Set symbols;
    };

    class AnySymbol : public FixedLength<1> {
    public:
        explicit AnySymbol(const std::uint32_t& id = defaultId) : FixedLength<1>(id) {}
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<1>::State {
        public:
            using FixedLength<1>::State::State;
            bool accepts(const char* text, std::int32_t remaining) override;
        };
    };

    // One symbol where the inner pattern has no match at all.
    class Anti : public FixedLength<1> {
    public:
        // Takes ownership of pattern.
        Anti(Pattern* pattern, const std::uint32_t& id = defaultId) : FixedLength<1>(id), pattern(pattern) {}
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<1>::State {
        public:
            State(std::uint32_t id, std::unique_ptr<Pattern::State> inner)
                : FixedLength<1>::State(id), inner(std::move(inner))
            {
            }
            bool accepts(const char* text, std::int32_t remaining) override;

        private:
            // Not exposed as a child, so a tree walk sees this node as a leaf of length 1 and
            // never meets ids given inside the inner pattern.
            std::unique_ptr<Pattern::State> inner;
        };

        const std::unique_ptr<Pattern> pattern;
    };

    // Matches without consuming anything. Placed last in a sequence, it forces the elements before
    // it to account for the whole text, as in the grammar of ReplaceComponent.
    class End : public FixedLength<0> {
    public:
        explicit End(const std::uint32_t& id = defaultId) : FixedLength<0>(id) {}
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public FixedLength<0>::State {
        public:
            using FixedLength<0>::State::State;
            bool accepts(const char* text, std::int32_t remaining) override;
        };
    };

    class Fixed : public Pattern {
    public:
        // Copies count bytes, so the caller's buffer may go away afterwards and a NUL among them
        // is kept as an ordinary byte.
        Fixed(const char* bytes, std::uint32_t count, const std::uint32_t& id = defaultId)
            : Pattern(id), text(bytes, bytes + count)
        {
        }
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public Pattern::State {
        public:
            State(std::uint32_t id, const std::vector<char>& text) : Pattern::State(id), text(text) {}
            void reset() override { done = false; }
            std::uint32_t length() const override { return static_cast<std::uint32_t>(text.size()); }
            bool next(const char* at, std::int32_t remaining) override;

        private:
            bool done = false;
            // Refers to the pattern's bytes; length() reads their count from here.
            const std::vector<char>& text;
        };

        const std::vector<char> text;
    };

    class Sequence : public Pattern {
    public:
        explicit Sequence(const std::uint32_t& id = defaultId) : Pattern(id) {}
        // Takes ownership; returns this sequence so that additions chain.
        Sequence* add(Pattern* pattern);
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public Pattern::State {
        public:
            // Builds its elements from the list as it stands and keeps no link to it, so patterns
            // added later do not reach an existing state. Add everything before the first match,
            // because Matcher reuses its state for the same pattern.
            State(std::uint32_t id, const std::vector<std::unique_ptr<Pattern>>& patterns);
            void reset() override;
            std::uint32_t length() const override;
            bool next(const char* text, std::int32_t remaining) override;
            // One child per element, even where an element matched nothing, so a child's index is
            // also its position in the grammar.
            std::uint32_t childCount() const override { return static_cast<std::uint32_t>(elements.size()); }
            const Pattern::State& child(std::uint32_t index) const override;

        private:
            std::vector<std::pair<std::unique_ptr<Pattern::State>, std::uint32_t>> elements;
            std::uint32_t index = 0;
        };

        std::vector<std::unique_ptr<Pattern>> patterns;
    };

    // Ordered alternatives: every match of an earlier one comes first.
    class Disjunction : public Pattern {
    public:
        explicit Disjunction(const std::uint32_t& id = defaultId) : Pattern(id) {}
        Disjunction* add(Pattern* pattern);
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public Pattern::State {
        public:
            State(std::uint32_t id, const std::vector<std::unique_ptr<Pattern>>& patterns);
            void reset() override;
            std::uint32_t length() const override;
            bool next(const char* text, std::int32_t remaining) override;
            // Only the alternative in use is shown, so a walk finds one child whichever branch
            // matched. An index equal to the number of alternatives means that none is in use.
            std::uint32_t childCount() const override { return index < alternatives.size() ? 1 : 0; }
            const Pattern::State& child(std::uint32_t index) const override;

        private:
            std::vector<std::unique_ptr<Pattern::State>> alternatives;
            std::uint32_t index = 0;
        };

        std::vector<std::unique_ptr<Pattern>> patterns;
    };

    // Greedy repetition: the longest run first, the empty run last and once.
    class Repeat : public Pattern, public MatchRepeatConstants {
    public:
        // Takes ownership of pattern. A minimum of 0 lets the repetition match nothing, while 1
        // demands at least one round; ReplaceComponent uses both, with unbounded as the maximum.
        Repeat(Pattern* pattern, std::uint32_t minimum, std::uint32_t maximum, const std::uint32_t& id = defaultId);
        std::unique_ptr<Pattern::State> createState() const override;

        class State : public Pattern::State {
        public:
            explicit State(const Repeat& pattern);
            void reset() override;
            std::uint32_t length() const override;
            bool next(const char* text, std::int32_t remaining) override;
            // Each round is a child of its own, so captures inside a repetition are met once per
            // round. An empty run has no children and is walked as a leaf.
            std::uint32_t childCount() const override { return static_cast<std::uint32_t>(stack.size()); }
            const Pattern::State& child(std::uint32_t index) const override;

        private:
            void push(std::uint32_t offset);
            void pop();

            // Borrowed, so the Repeat must outlive its states.
            const Repeat& pattern;
            const std::uint32_t minimum, maximum;
            bool emptyReported = false;
            std::vector<std::pair<std::unique_ptr<Pattern::State>, std::uint32_t>> stack;
            std::vector<std::unique_ptr<Pattern::State>> spare;
        };

        const std::unique_ptr<Pattern> pattern;
        const std::uint32_t minimum, maximum;
    };

    // Nested classes have to be declared in the class body; this lets Matcher.h and
    // StateIterator.h define theirs outside it.
    class Matcher;
    class StateIterator;
    struct Capture;
    class CaptureMap;
};

} // namespace ZARV
