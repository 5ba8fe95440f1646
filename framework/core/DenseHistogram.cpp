/*
 * Counts bytes in a fixed table and walks the counters that are not zero. slot() maps a byte to
 * its counter, and the iterator moves its pointer and its symbol in step, so the symbol never has
 * to be worked out from the position. Iterators read the live table, so the histogram must outlive
 * them.
 */
#include "framework/core/DenseHistogram.h"

#include "framework/core/Exception.h"

#include <algorithm>

namespace ZARV {

DenseHistogram<char>::DenseIterator::DenseIterator(const std::uint32_t* position, const std::uint32_t* end, char symbol)
    : position(position), last(end), current(symbol)
{
}

// The copy moves on if its counter is zero, for example after clear(), while the original stays
// where it is.
std::unique_ptr<Histogram<char>::AbstractIterator> DenseHistogram<char>::DenseIterator::clone() const
{
    auto copy = std::make_unique<DenseIterator>(*this);
    copy->skipZeros();
    return copy;
}

void DenseHistogram<char>::DenseIterator::checkValid() const
{
    if (position == last)
        throw IteratorException();
}

char DenseHistogram<char>::DenseIterator::symbol() const
{
    checkValid();
    return current;
}

std::uint32_t DenseHistogram<char>::DenseIterator::count() const
{
    checkValid();
    return *position;
}

void DenseHistogram<char>::DenseIterator::next()
{
    checkValid();
    ++position;
    // Runs from 0xFF on to 0x00 halfway through the table, matching the order of slot().
    ++current;
    skipZeros();
}

void DenseHistogram<char>::DenseIterator::skipZeros()
{
    while (position != last && *position == 0) {
        ++position;
        ++current;
    }
    // The end stands after the last symbol, 0x7F.
    if (position == last)
        current = 0x7F;
}

bool DenseHistogram<char>::DenseIterator::less(const AbstractIterator& other) const
{
    // Only positions in the same histogram have a meaningful order; an iterator of another class
    // makes the cast throw std::bad_cast.
    return position < dynamic_cast<const DenseIterator&>(other).position;
}

bool DenseHistogram<char>::DenseIterator::equal(const AbstractIterator& other) const
{
    return position == dynamic_cast<const DenseIterator&>(other).position;
}

void DenseHistogram<char>::clear() { std::fill(std::begin(counts), std::end(counts), 0u); }

void DenseHistogram<char>::add(const char* data, std::uint32_t count)
{
    // Exactly count bytes are read, zero bytes included; there is no terminator.
    for (std::uint32_t i = 0; i < count; ++i)
        ++counts[slot(data[i])];
}

char DenseHistogram<char>::add(char symbol)
{
    ++counts[slot(symbol)];
    return symbol;
}

std::unique_ptr<Histogram<char>::AbstractIterator> DenseHistogram<char>::begin() const
{
    // clone() moves past the zero counts.
    return DenseIterator(counts, counts + 256, static_cast<char>(0x80)).clone();
}

std::unique_ptr<Histogram<char>::AbstractIterator> DenseHistogram<char>::end() const
{
    return std::make_unique<DenseIterator>(counts + 256, counts + 256, static_cast<char>(0x7F));
}

std::uint32_t DenseHistogram<char>::count(char symbol) const { return counts[slot(symbol)]; }

} // namespace ZARV
