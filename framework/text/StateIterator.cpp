/*
 * Walks a match tree in post-order, using a stack that holds the path from the root to the current
 * node. descend() goes to the first leaf below, and advance() adds a finished node's length to its
 * parent.
 */
#include "framework/text/StateIterator.h"

namespace ZARV {

Match<char>::StateIterator::StateIterator(const Pattern::State& root)
{
    stack.push_back({&root, 0, 0, 0});
    descend();
}

const Match<char>::StateIterator::Entry& Match<char>::StateIterator::current() const
{
    if (stack.empty())
        throw IteratorException();
    return stack.back();
}

void Match<char>::StateIterator::descend()
{
    while (stack.back().child < stack.back().state->childCount()) {
        const Entry& top = stack.back();
        stack.push_back({&top.state->child(top.child), 0, top.offset, 0});
    }
    stack.back().length = stack.back().state->length();
}

void Match<char>::StateIterator::advance()
{
    const std::uint32_t length = current().length;
    stack.pop_back();
    if (stack.empty())
        return;
    Entry& parent = stack.back();
    // While children remain, offset is where the next one starts; afterwards the total length is
    // taken off again. Children of 2 and 3 from 4 give 6, 9, then 4.
    parent.offset += length;
    parent.length += length;
    ++parent.child;
    if (parent.child >= parent.state->childCount())
        parent.offset -= parent.length;
    else
        descend();
}

} // namespace ZARV
