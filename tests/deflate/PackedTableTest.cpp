/*
 * Checks every index of a PackedTable against a bit-by-bit walk of a PrefixTree built from the
 * same code lengths. The test makes sets of lengths, expectAsTheWalk turns each into a code, a
 * tree and a table, and walk reads the index's bits through the tree to find what the entry must
 * say. An index whose first symbol its bits do not settle, or whose symbol has no base value, must
 * give SLOW.
 */
#include "framework/deflate/PackedTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace ZARV;
using Deflate::PackedTable;

namespace {

// RFC 1951's length table for the symbols 257 to 285 and distance table.
const std::vector<PackedTable::Base> LENGTH_BASES = {
    {3, 0},  {4, 0},  {5, 0},  {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 1},  {13, 1},
    {15, 1}, {17, 1}, {19, 2}, {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},  {51, 3},  {59, 3},
    {67, 4}, {83, 4}, {99, 4}, {115, 4}, {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}};
const std::vector<PackedTable::Base> DISTANCE_BASES = {
    {1, 0},    {2, 0},    {3, 0},    {4, 0},     {5, 1},     {7, 1},     {9, 2},     {13, 2},   {17, 3},    {25, 3},
    {33, 4},   {49, 4},   {65, 5},   {97, 5},    {129, 6},   {193, 6},   {257, 7},   {385, 7},  {513, 8},   {769, 8},
    {1025, 9}, {1537, 9}, {2049, 10}, {3073, 10}, {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13}};

struct Bits {
    std::string text;
    std::size_t position = 0;
    // Reading past the end throws std::out_of_range from at(), which walk takes to mean that the
    // index holds too few bits.
    std::uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

Deflate::PrefixCode codeOf(const std::vector<std::uint32_t>& lengths) {
    Deflate::PrefixCode code(static_cast<std::uint32_t>(lengths.size()));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        code.entries[i].length = lengths[i];
    }
    // A code depends on all the lengths together, so codes are assigned once every length is set.
    code.assignCodes();
    return code;
}

// The symbol the tree walk finds from `from` on in the index's bits, or
// nothing when the bits run out or reach an unused code word.
struct Walk {
    bool found = false;
    std::uint32_t symbol = 0;
    std::uint32_t length = 0;
};

Walk walk(const Deflate::PrefixTree& tree, std::uint32_t index, std::uint32_t bits, std::uint32_t from) {
    Bits source;
    // The lowest bit of the index comes first, as PrefixCode stores its codes reversed.
    for (std::uint32_t bit = from; bit < bits; ++bit) {
        source.text += ((index >> bit) & 1) ? '1' : '0';
    }
    try {
        const std::uint32_t symbol = tree.decode(source);
        if (symbol == Deflate::PrefixTree::EMPTY) {
            return {};
        }
        // The length counts from `from`, not from bit 0, so a caller adds it to the bits already
        // used.
        return {true, symbol, std::uint32_t(source.position)};
    } catch (const std::out_of_range&) {
        return {};
    }
}

// Every index of the packed table says what the tree walk finds in its bits.
void expectAsTheWalk(const std::vector<std::uint32_t>& lengths, std::uint32_t bits, bool literals, const std::string& name) {
    const Deflate::PrefixCode code = codeOf(lengths);
    Deflate::PrefixTree tree;
    ASSERT_TRUE(tree.build(code));
    const std::vector<PackedTable::Base>& bases = literals ? LENGTH_BASES : DISTANCE_BASES;
    PackedTable table;
    table.build(code, bits, literals, bases.data(), std::uint32_t(bases.size()));
    // bases[0] belongs to symbol 257 with literals and to symbol 0 with distances; length symbol
    // 265 maps to bases[8], {11, 1}.
    const std::uint32_t first = literals ? 257 : 0;
    for (std::uint32_t index = 0; index < (1u << bits); ++index) {
        const std::uint32_t entry = table.view().lookup(index);
        const Walk one = walk(tree, index, bits, 0);
        const std::string where = name + ", index " + std::to_string(index);
        // Symbols 286 and 287, and distances 30 and 31, can have codes but have no base, so they
        // are SLOW even when the code fits the index.
        if (!one.found || one.symbol >= first + bases.size()) {
            EXPECT_EQ(entry, PackedTable::SLOW) << where;
            continue;
        }
        if (literals && one.symbol < 256) {
            // In the skewed code symbol 0 is 00 and 255 is 010, so index 8 holds both: base
            // 0xFF00, extraBits 2 and codeBits 5.
            ASSERT_TRUE(entry & PackedTable::LITERAL) << where;
            EXPECT_EQ(PackedTable::base(entry) & 0xFF, one.symbol) << where;
            // A second literal whenever its code lies wholly in the index.
            const Walk two = walk(tree, index, bits, one.length);
            const bool pair = two.found && two.symbol < 256;
            EXPECT_EQ(PackedTable::extraBits(entry), pair ? 2u : 1u) << where;
            EXPECT_EQ(PackedTable::codeBits(entry), one.length + (pair ? two.length : 0)) << where;
            if (pair) {
                EXPECT_EQ(PackedTable::base(entry) >> 8, two.symbol) << where;
            }
            continue;
        }
        EXPECT_EQ(PackedTable::codeBits(entry), one.length) << where;
        if (literals && one.symbol == 256) {
            EXPECT_EQ(entry & ~0xFFu, PackedTable::END) << where;
            continue;
        }
        EXPECT_EQ(entry & (PackedTable::LITERAL | PackedTable::END | PackedTable::SLOW), 0u) << where;
        EXPECT_EQ(PackedTable::base(entry), bases[one.symbol - first].value) << where;
        EXPECT_EQ(PackedTable::extraBits(entry), bases[one.symbol - first].extraBits) << where;
    }
}

} // namespace

TEST(PackedTable, EveryIndexResolvesAsTheTreeWalks) {
    // Short literal codes that pair up, codes longer than the root, the
    // symbols 286 and 287, and a code that leaves words unused.
    std::vector<std::uint32_t> skewed(288, 0);
    // These lengths fill half of the code space, so every index with its lowest bit set starts an
    // unused word.
    const std::uint32_t shortLengths[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
    const std::uint32_t symbols[] = {0, 255, 7, 256, 286, 257, 3, 285, 200, 258, 100, 284, 287, 9, 1};
    for (std::size_t i = 0; i < 15; ++i) {
        skewed[symbols[i]] = shortLengths[i];
    }
    std::vector<std::uint32_t> fixed(288);
    for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
        fixed[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    std::vector<std::uint32_t> incomplete(286, 0);
    // The codes are 0, 100 and 1010, which leaves 1011 and 11 unused.
    incomplete[65] = 1;
    incomplete[256] = 3;
    incomplete[260] = 4;
    expectAsTheWalk(skewed, 11, true, "skewed");
    expectAsTheWalk(skewed, 6, true, "skewed, small root");
    // Two literals need at least 16 bits here, so the 9-bit root holds every code but no pair.
    expectAsTheWalk(fixed, 9, true, "fixed");
    expectAsTheWalk(incomplete, 8, true, "incomplete");
    std::vector<std::uint32_t> distances(32, 5);
    expectAsTheWalk(distances, 5, false, "fixed distances");
    // Symbols 8 to 15 have codes of 9 bits or more and so are SLOW with this 8-bit root.
    expectAsTheWalk({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 8, false, "deep distances");
}
