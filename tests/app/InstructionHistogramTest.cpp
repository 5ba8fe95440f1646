/*
 * Checks that a histogram over char counts symbols added in bulk or singly, and that its iterators
 * visit just the symbols with a count above zero. A walk runs from begin() until equal() reports
 * end(), where reading or advancing throws. Bytes from 0x80 up come first, which is the order of
 * signed char values.
 */
#include "framework/core/DenseHistogram.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ZARV::DenseHistogram;

namespace {

std::vector<std::pair<char, std::uint32_t>> walk(const DenseHistogram<char>& histogram)
{
    // The end is tested before symbol() and count() are called, so an empty histogram yields an
    // empty list instead of an exception.
    std::vector<std::pair<char, std::uint32_t>> seen;
    auto end = histogram.end();
    for (auto it = histogram.begin(); !it->equal(*end); it->next())
        seen.emplace_back(it->symbol(), it->count());
    return seen;
}

} // namespace

TEST(DenseHistogram, IteratesNonZeroCountsWithHighBytesFirst)
{
    DenseHistogram<char> histogram;
    // The literal is split because "\xffa" would be read as one longer hex escape.
    const std::string data =
        "ba\x80\xff"
        "a\x01";
    histogram.add(data.data(), static_cast<std::uint32_t>(data.size()));
    // Adding a single symbol returns it, and brings b from 1 to 2.
    EXPECT_EQ(histogram.add('b'), 'b');

    using Entry = std::pair<char, std::uint32_t>;
    // As signed values: -128, -1, 1, 97, 98.
    const std::vector<Entry> expected{{'\x80', 1}, {'\xff', 1}, {'\x01', 1}, {'a', 2}, {'b', 2}};
    EXPECT_EQ(walk(histogram), expected);
    EXPECT_EQ(histogram.count('a'), 2u);
    EXPECT_EQ(histogram.count('z'), 0u);

    histogram.clear();
    EXPECT_TRUE(walk(histogram).empty());
    EXPECT_TRUE(histogram.begin()->equal(*histogram.end()));
}

TEST(DenseHistogram, IteratorsCompareByPositionAndRefuseAccessAtTheEnd)
{
    DenseHistogram<char> histogram;
    histogram.add('\x7f');
    histogram.add('\x00');
    auto first = histogram.begin();
    auto copy = first->clone();
    EXPECT_TRUE(copy->equal(*first));
    copy->next();
    EXPECT_EQ(copy->symbol(), '\x7f');
    EXPECT_TRUE(first->less(*copy));
    EXPECT_FALSE(copy->less(*first));

    // With two symbols, the second next() lands on the end.
    copy->next();
    auto end = histogram.end();
    EXPECT_TRUE(copy->equal(*end));
    EXPECT_THROW(end->symbol(), ZARV::IteratorException);
    EXPECT_THROW(end->count(), ZARV::IteratorException);
    EXPECT_THROW(end->next(), ZARV::IteratorException);
}
