#include "framework/migration/HuffmanTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZARV;

namespace {

// Feeds bits written as a string of '0' and '1', first character first.
struct Bits {
    std::string text;
    size_t position = 0;
    uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

HuffmanCode codeOf(const std::vector<uint32_t>& lengths) {
    HuffmanCode code(static_cast<uint32_t>(lengths.size()));
    for (size_t i = 0; i < lengths.size(); ++i) {
        code.entries[i].length = lengths[i];
    }
    code.assignCodes();
    return code;
}

std::string wireBits(const HuffmanCode::Entry& entry) {
    std::string text;
    for (uint32_t bit = 0; bit < entry.length; ++bit) {
        text += ((entry.code >> bit) & 1) ? '1' : '0';
    }
    return text;
}

} // namespace

// The example alphabet A..H of the DEFLATE format description.
TEST(HuffmanTree, CanonicalCodesAreStoredReversed) {
    HuffmanCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 4});
    const std::vector<std::string> expected = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
    for (size_t symbol = 0; symbol < expected.size(); ++symbol) {
        EXPECT_EQ(wireBits(code.entries[symbol]), expected[symbol]) << "symbol " << symbol;
    }
}

TEST(HuffmanTree, DecodesEverySymbolOfACompleteCode) {
    HuffmanCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 0, 4});
    HuffmanTree tree;
    ASSERT_TRUE(tree.build(code));
    EXPECT_EQ(tree.symbols(), 9u);
    Bits bits;
    std::vector<uint32_t> sent = {5, 0, 8, 6, 4, 4, 1, 2, 3};
    for (uint32_t symbol : sent) {
        bits.text += wireBits(code.entries[symbol]);
    }
    for (uint32_t symbol : sent) {
        EXPECT_EQ(tree.decode(bits), symbol);
    }
    EXPECT_EQ(bits.position, bits.text.size());
}

TEST(HuffmanTree, IncompleteCodeReportsTheEmptySlot) {
    // One symbol of length 1 leaves the code "1" unused; lengths 1 and 3
    // give "0" and "100", leaving "101" and "11".
    HuffmanTree single;
    ASSERT_TRUE(single.build(codeOf({0, 1})));
    Bits zero{"0"};
    EXPECT_EQ(single.decode(zero), 1u);
    Bits one{"1"};
    EXPECT_EQ(single.decode(one), HuffmanTree::EMPTY);

    HuffmanTree deep;
    ASSERT_TRUE(deep.build(codeOf({1, 3})));
    Bits unused{"101"};
    EXPECT_EQ(deep.decode(unused), HuffmanTree::EMPTY);
    EXPECT_EQ(unused.position, 3u);
    Bits shallow{"11"};
    EXPECT_EQ(deep.decode(shallow), HuffmanTree::EMPTY);

    HuffmanTree none;
    ASSERT_TRUE(none.build(codeOf({0, 0, 0})));
    Bits any{"0"};
    EXPECT_EQ(none.decode(any), HuffmanTree::EMPTY);
}

TEST(HuffmanTree, OverSubscribedCodesAreRefused) {
    const std::vector<std::vector<uint32_t>> cases = {
        {1, 1, 1},          // three codes of one bit
        {1, 2, 2, 2},       // a full code plus one
        {2, 2, 2, 2, 3},    // the extra code past a full length-2 code
        {33},               // longer than a code can be stored
    };
    for (const auto& lengths : cases) {
        HuffmanTree tree;
        EXPECT_FALSE(tree.build(codeOf(lengths))) << "first length " << lengths[0] << ", count " << lengths.size();
    }
}
