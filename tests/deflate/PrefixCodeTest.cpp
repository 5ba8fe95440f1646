#include "framework/deflate/PrefixCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <string>
#include <vector>

using namespace ZARV;

namespace {

// Feeds bits written as a string of '0' and '1', first character first.
struct Bits {
    std::string text;
    std::size_t position = 0;
    std::uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

Deflate::PrefixCode codeOf(const std::vector<std::uint32_t>& lengths) {
    Deflate::PrefixCode code(static_cast<std::uint32_t>(lengths.size()));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        code.entries[i].length = lengths[i];
    }
    code.assignCodes();
    return code;
}

std::string wireBits(const Deflate::PrefixCode::Entry& entry) {
    std::string text;
    for (std::uint32_t bit = 0; bit < entry.length; ++bit) {
        text += ((entry.code >> bit) & 1) ? '1' : '0';
    }
    return text;
}

} // namespace

// The example alphabet A..H of the DEFLATE format description.
TEST(PrefixTree, CanonicalCodesAreStoredReversed) {
    Deflate::PrefixCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 4});
    const std::vector<std::string> expected = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
    for (std::size_t symbol = 0; symbol < expected.size(); ++symbol) {
        EXPECT_EQ(wireBits(code.entries[symbol]), expected[symbol]) << "symbol " << symbol;
    }
}

TEST(PrefixTree, DecodesEverySymbolOfACompleteCode) {
    Deflate::PrefixCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 0, 4});
    Deflate::PrefixTree tree;
    ASSERT_TRUE(tree.build(code));
    EXPECT_EQ(tree.symbols(), 9u);
    Bits bits;
    std::vector<std::uint32_t> sent = {5, 0, 8, 6, 4, 4, 1, 2, 3};
    for (std::uint32_t symbol : sent) {
        bits.text += wireBits(code.entries[symbol]);
    }
    for (std::uint32_t symbol : sent) {
        EXPECT_EQ(tree.decode(bits), symbol);
    }
    EXPECT_EQ(bits.position, bits.text.size());
}

TEST(PrefixTree, IncompleteCodeReportsTheEmptySlot) {
    // One symbol of length 1 leaves the code "1" unused; lengths 1 and 3
    // give "0" and "100", leaving "101" and "11".
    Deflate::PrefixTree single;
    ASSERT_TRUE(single.build(codeOf({0, 1})));
    Bits zero{"0"};
    EXPECT_EQ(single.decode(zero), 1u);
    Bits one{"1"};
    EXPECT_EQ(single.decode(one), Deflate::PrefixTree::EMPTY);

    Deflate::PrefixTree deep;
    ASSERT_TRUE(deep.build(codeOf({1, 3})));
    Bits unused{"101"};
    EXPECT_EQ(deep.decode(unused), Deflate::PrefixTree::EMPTY);
    EXPECT_EQ(unused.position, 3u);
    Bits shallow{"11"};
    EXPECT_EQ(deep.decode(shallow), Deflate::PrefixTree::EMPTY);

    Deflate::PrefixTree none;
    ASSERT_TRUE(none.build(codeOf({0, 0, 0})));
    Bits any{"0"};
    EXPECT_EQ(none.decode(any), Deflate::PrefixTree::EMPTY);
}

TEST(PrefixTree, OverSubscribedCodesAreRefused) {
    const std::vector<std::vector<std::uint32_t>> cases = {
        {1, 1, 1},          // three codes of one bit
        {1, 2, 2, 2},       // a full code plus one
        {2, 2, 2, 2, 3},    // the extra code past a full length-2 code
        {33},               // longer than a code can be stored
    };
    for (const auto& lengths : cases) {
        Deflate::PrefixTree tree;
        EXPECT_FALSE(tree.build(codeOf(lengths))) << "first length " << lengths[0] << ", count " << lengths.size();
    }
}

namespace {

// The bits of a string as the table reads them: a look ahead of up to 64
// bits, zeros past the end, and single bits that fail past the end.
struct PeekBits {
    std::string text;
    std::size_t position = 0;
    std::uint64_t peek() const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 64 && position + i < text.size(); ++i) {
            value |= std::uint64_t(text[position + i] == '1') << i;
        }
        return value;
    }
    std::uint32_t available() const { return std::uint32_t(std::min<std::size_t>(64, text.size() - position)); }
    void drop(std::uint32_t count) { position += count; }
    std::uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

// Symbols and positions after each, until an unused code word (EMPTY) or
// the end of the bits (the last entry then is "end").
template<class Decoder, class Source>
std::vector<std::string> decodeAll(const Decoder& decoder, Source bits) {
    std::vector<std::string> steps;
    for (;;) {
        try {
            const std::uint32_t symbol = decoder.decode(bits);
            steps.push_back(std::to_string(symbol) + "@" + std::to_string(bits.position));
            if (symbol == Deflate::PrefixTree::EMPTY) {
                return steps;
            }
        } catch (const std::out_of_range&) {
            steps.push_back("end");
            return steps;
        }
    }
}

} // namespace

TEST(PrefixTable, DecodesAsTheTreeDoes) {
    // Complete codes with codes shorter and longer than the root table,
    // incomplete ones, a single one-bit code and no code at all.
    std::vector<std::uint32_t> deep;
    for (std::uint32_t length = 1; length <= 15; ++length) {
        deep.push_back(length);
    }
    deep.push_back(15);
    std::vector<std::uint32_t> literalLike(288);
    for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
        literalLike[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    const std::vector<std::vector<std::uint32_t>> codes = {
        {3, 3, 3, 3, 3, 2, 4, 4}, deep, literalLike, {1, 3}, {2, 0, 12, 5, 12}, {0, 1}, {0, 0, 0}};
    std::uint32_t seed = 5;
    for (const auto& lengths : codes) {
        const Deflate::PrefixCode code = codeOf(lengths);
        Deflate::PrefixTree tree;
        ASSERT_TRUE(tree.build(code));
        for (std::uint32_t rootBits : {4u, 10u}) {
            Deflate::PrefixTable table(rootBits);
            ASSERT_TRUE(table.build(code));
            for (int round = 0; round < 300; ++round) {
                std::string text;
                seed = seed * 1664525u + 1013904223u;
                // Mostly ones reach the long and the unused code words.
                const std::uint32_t ones = 1 + (seed >> 30);
                for (std::uint32_t i = 0; i < (seed >> 8) % 60; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    text += (seed >> 28) % (ones + 1) != 0 ? '1' : '0';
                }
                EXPECT_EQ(decodeAll(table, PeekBits{text}), decodeAll(tree, Bits{text}))
                    << "code of " << lengths.size() << " symbols, root " << rootBits << ", bits " << text;
            }
        }
    }
}

TEST(PrefixCode, TellsHowTheLengthsFillTheCode) {
    using Fill = Deflate::PrefixCode::Fill;
    const std::vector<std::pair<std::vector<std::uint32_t>, Fill>> cases = {
        {{1, 1}, Fill::Complete},          {{3, 3, 3, 3, 3, 2, 4, 4}, Fill::Complete},
        {{0, 1}, Fill::Incomplete},        {{0, 0}, Fill::Incomplete},
        {{1, 2, 2, 2}, Fill::OverSubscribed}, {{33}, Fill::OverSubscribed},
    };
    for (const auto& [lengths, fill] : cases) {
        EXPECT_EQ(codeOf(lengths).fill(), fill) << "count " << lengths.size();
    }
    EXPECT_EQ(codeOf({0, 2, 0, 2, 1}).used(), 3u);
}
