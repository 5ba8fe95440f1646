/*
 * Matches text by backtracking. A pattern tree is the fixed description; createState builds a
 * parallel tree of states that hold the search position. After a reset, each call of next on the
 * same text looks for another match, and length tells how much it covers; false means the
 * possibilities are used up. Sequence, Disjunction and Repeat drive their children through this
 * protocol, asking a child for its next match before giving up. Callers must pass the same text
 * and remaining until the next reset.
 */
#include "framework/text/Match.h"

#include <cstring>

namespace ZARV {

using M = Match<char>;

void M::UnexpectedNumberOfMatches::writeMessage(std::ostream& out) const
{
    out << "Got " << got << " matches but expected " << expected << " matches. ";
}

const M::Pattern::State& M::Pattern::State::child(std::uint32_t index) const
{
    throw BoundException<unsigned>(index, 0);
}

std::unique_ptr<M::Pattern::State> M::Symbol::createState() const { return std::make_unique<State>(id, symbol); }

bool M::Symbol::State::accepts(const char* text, std::int32_t) { return *text == symbol; }

std::unique_ptr<M::Pattern::State> M::Range::createState() const { return std::make_unique<State>(id, low, high); }

bool M::Range::State::accepts(const char* text, std::int32_t)
{
    // Compared as signed char whatever the platform's char is, so bytes from 0x80 up count as
    // negative: 0xE9 is -23 and lies below 'a'.
    const auto value = static_cast<signed char>(*text);
    return static_cast<signed char>(low) <= value && value <= static_cast<signed char>(high);
}

M::SymbolSet::SymbolSet(const char* characters, std::uint32_t count, const std::uint32_t& id)
    : FixedLength<1>(id), symbols(characters, characters + count)
{
}

std::unique_ptr<M::Pattern::State> M::SymbolSet::createState() const { return std::make_unique<State>(id, symbols); }

bool M::SymbolSet::State::accepts(const char* text, std::int32_t) { return symbols.count(*text) != 0; }

std::unique_ptr<M::Pattern::State> M::AnySymbol::createState() const { return std::make_unique<State>(id); }

bool M::AnySymbol::State::accepts(const char*, std::int32_t) { return true; }

std::unique_ptr<M::Pattern::State> M::Anti::createState() const
{
    return std::make_unique<State>(id, pattern->createState());
}

bool M::Anti::State::accepts(const char* text, std::int32_t remaining)
{
    // The inner state may be left over from an earlier test, so it is reset before the one call
    // that tells whether its pattern matches here.
    inner->reset();
    return !inner->next(text, remaining);
}

std::unique_ptr<M::Pattern::State> M::End::createState() const { return std::make_unique<State>(id); }

bool M::End::State::accepts(const char*, std::int32_t remaining) { return remaining == 0; }

std::unique_ptr<M::Pattern::State> M::Fixed::createState() const { return std::make_unique<State>(id, text); }

bool M::Fixed::State::next(const char* at, std::int32_t remaining)
{
    // done makes a second call fail, which tells a sequence to back up. A negative remaining is
    // refused before the cast, which would turn -1 into 4294967295.
    if (done || remaining < 0 || static_cast<std::uint32_t>(remaining) < text.size())
        return false;
    if (!text.empty() && std::memcmp(at, text.data(), text.size()) != 0)
        return false;
    done = true;
    return true;
}

// Sequence

M::Sequence* M::Sequence::add(Pattern* pattern)
{
    patterns.emplace_back(pattern);
    return this;
}

std::unique_ptr<M::Pattern::State> M::Sequence::createState() const { return std::make_unique<State>(id, patterns); }

M::Sequence::State::State(std::uint32_t id, const std::vector<std::unique_ptr<Pattern>>& patterns) : Pattern::State(id)
{
    elements.reserve(patterns.size());
    for (const auto& pattern : patterns)
        elements.emplace_back(pattern->createState(), 0);
}

void M::Sequence::State::reset()
{
    // Later elements are not reset here; next does that when it reaches them.
    index = 0;
    if (!elements.empty()) {
        elements.front().second = 0;
        elements.front().first->reset();
    }
}

std::uint32_t M::Sequence::State::length() const
{
    std::uint32_t sum = 0;
    for (const auto& element : elements)
        sum += element.first->length();
    return sum;
}

bool M::Sequence::State::next(const char* text, std::int32_t remaining)
{
    const auto count = static_cast<std::uint32_t>(elements.size());
    if (count == 0) {
        // Without elements the sequence matches just the end of the text, and once; index serves
        // as the used mark.
        if (index != 0 || remaining != 0)
            return false;
        index = 1;
        return true;
    }
    // After a success the search resumes at the last element's next match.
    if (index == count)
        index = count - 1;
    while (index < count) {
        // Take any number of a followed by the text ab, on aab. The repeat takes both a's, ab
        // fails at offset 2, the repeat is asked again and gives one a, and ab matches at offset
        // 1.
        auto& [state, offset] = elements[index];
        if (state->next(text + offset, remaining - static_cast<std::int32_t>(offset))) {
            ++index;
            if (index < count) {
                // The offset depends on the length just matched, so it is set anew each time, and
                // the reset discards what the element tried at an older offset.
                elements[index].second = offset + state->length();
                elements[index].first->reset();
            }
        } else if (index == 0) {
            break;
        } else {
            // The earlier element is not reset, so its next call looks for a different match.
            --index;
        }
    }
    return index == count;
}

const M::Pattern::State& M::Sequence::State::child(std::uint32_t i) const
{
    if (i >= childCount())
        throw BoundException<unsigned>(i, childCount());
    return *elements[i].first;
}

// Disjunction

M::Disjunction* M::Disjunction::add(Pattern* pattern)
{
    patterns.emplace_back(pattern);
    return this;
}

std::unique_ptr<M::Pattern::State> M::Disjunction::createState() const { return std::make_unique<State>(id, patterns); }

M::Disjunction::State::State(std::uint32_t id, const std::vector<std::unique_ptr<Pattern>>& patterns)
    : Pattern::State(id)
{
    alternatives.reserve(patterns.size());
    for (const auto& pattern : patterns)
        alternatives.push_back(pattern->createState());
}

void M::Disjunction::State::reset()
{
    index = 0;
    if (!alternatives.empty())
        alternatives.front()->reset();
}

std::uint32_t M::Disjunction::State::length() const
{
    return index < alternatives.size() ? alternatives[index]->length() : 0;
}

bool M::Disjunction::State::next(const char* text, std::int32_t remaining)
{
    // index stays put on success, so the next call looks for more in the same alternative before
    // moving on: earlier alternatives take precedence.
    while (index < alternatives.size()) {
        if (alternatives[index]->next(text, remaining))
            return true;
        // A later alternative starts from scratch, whatever it did before.
        if (++index < alternatives.size())
            alternatives[index]->reset();
    }
    return false;
}

const M::Pattern::State& M::Disjunction::State::child(std::uint32_t i) const
{
    if (i >= childCount())
        throw BoundException<unsigned>(i, childCount());
    return *alternatives[index];
}

// Repeat

M::Repeat::Repeat(Pattern* pattern, std::uint32_t minimum, std::uint32_t maximum, const std::uint32_t& id)
    : Pattern(id), pattern(pattern), minimum(minimum), maximum(maximum)
{
    if (minimum > maximum)
        throw BoundException<unsigned>(minimum, maximum);
}

std::unique_ptr<M::Pattern::State> M::Repeat::createState() const { return std::make_unique<State>(*this); }

M::Repeat::State::State(const Repeat& pattern)
    : Pattern::State(pattern.id), pattern(pattern), minimum(pattern.minimum), maximum(pattern.maximum)
{
    // With a maximum of 0 the stack stays empty and next can report just the empty match.
    if (maximum > 0)
        push(0);
}

// Popped states are kept for reuse: a reset state is as good as a fresh one,
// and backtracking would otherwise allocate on nearly every step.
void M::Repeat::State::push(std::uint32_t offset)
{
    if (spare.empty()) {
        stack.emplace_back(pattern.pattern->createState(), offset);
    } else {
        spare.back()->reset();
        stack.emplace_back(std::move(spare.back()), offset);
        spare.pop_back();
    }
}

void M::Repeat::State::pop()
{
    spare.push_back(std::move(stack.back().first));
    stack.pop_back();
}

void M::Repeat::State::reset()
{
    while (!stack.empty())
        pop();
    emptyReported = false;
    if (maximum > 0)
        push(0);
}

std::uint32_t M::Repeat::State::length() const
{
    // Offsets count from the start of the run, so the last repetition's offset plus its length
    // covers the whole run.
    return stack.empty() ? 0 : stack.back().second + stack.back().first->length();
}

bool M::Repeat::State::next(const char* text, std::int32_t remaining)
{
    // Longer runs come first: a run is extended as far as it goes, then later calls shorten it.
    // For 2 to 3 times a on aaaa, the calls give 3, then 2, then false.
    while (!stack.empty()) {
        auto matches = [&] {
            auto& [state, offset] = stack.back();
            return state->next(text + offset, remaining - static_cast<std::int32_t>(offset));
        };
        if (matches()) {
            for (;;) {
                // A repetition that matched nothing ends the run: more of them
                // would only repeat it at the same place, without end.
                const std::uint32_t last = stack.back().first->length();
                // minimum is not tested here: an empty repetition could be repeated to reach it
                // without moving on.
                if (stack.size() >= maximum || last == 0)
                    return true;
                push(stack.back().second + last);
                if (!matches())
                    break;
            }
        }
        // The top repetition has no match left. If too few remain below it, the loop asks the new
        // top for another match and may grow the run again.
        pop();
        if (!stack.empty() && stack.size() >= minimum)
            return true;
    }
    // Zero repetitions is the last match offered, once per reset, with length 0 because the stack
    // is empty.
    if (!emptyReported && minimum == 0) {
        emptyReported = true;
        return true;
    }
    return false;
}

const M::Pattern::State& M::Repeat::State::child(std::uint32_t i) const
{
    if (i >= childCount())
        throw BoundException<unsigned>(i, childCount());
    return *stack[i].first;
}

} // namespace ZARV
