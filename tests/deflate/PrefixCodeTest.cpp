/*
 * Checks prefix codes and three ways of decoding them. The tree, which takes one bit at a time, is
 * tested first against bit strings worked out by hand, and then serves as the reference: the
 * root-table decoder and the packed table must find in the same bits what the tree finds. Codes
 * start as a list of lengths that codeOf turns into code words, and small bit sources feed them to
 * the decoders while counting the position. The last test compares the length and distance
 * constants with the lists that the packed table checks take as their bases.
 */
#include "framework/deflate/PrefixCode.h"
#include "framework/deflate/Format.h"
#include "framework/deflate/PackedTable.h"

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
    // Reading with at() makes the end of the text throw std::out_of_range. walk and decodeAll rely
    // on that exception to tell that the bits ran out.
    std::uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

// The index in the list is the symbol, and length 0 marks a symbol without a code word. Nothing is
// validated here, so over-subscribed lengths reach build() and fill() as given.
Deflate::PrefixCode codeOf(const std::vector<std::uint32_t>& lengths,
                           Deflate::BitOrder order = Deflate::BitOrder::FirstBitLowest)
{
    Deflate::PrefixCode code(static_cast<std::uint32_t>(lengths.size()));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        code.entries[i].length = lengths[i];
    }
    code.assignCodes(order);
    return code;
}

// Turns a stored code word back into the order in which its bits are sent. With FirstBitLowest the
// code 0b110 of length 3 is read from bit 0 upwards and gives "011"; with FirstBitHighest reading
// starts at bit length - 1 and gives "110".
std::string wireBits(const Deflate::PrefixCode::Entry& entry,
                     Deflate::BitOrder order = Deflate::BitOrder::FirstBitLowest)
{
    std::string text;
    for (std::uint32_t bit = 0; bit < entry.length; ++bit) {
        const std::uint32_t at = order == Deflate::BitOrder::FirstBitLowest ? bit : entry.length - 1 - bit;
        text += ((entry.code >> at) & 1) ? '1' : '0';
    }
    return text;
}

} // namespace

const Deflate::BitOrder bothOrders[] = {Deflate::BitOrder::FirstBitLowest, Deflate::BitOrder::FirstBitHighest};

// The example alphabet A..H of the DEFLATE format description: the same
// wire bits in either order, stored reversed or as they are.
TEST(PrefixTree, CanonicalCodesInEitherBitOrder)
{
    // Shorter codes come first, and equal lengths go by symbol. F, the one code of length 2, gets
    // 00; length 3 then starts at (0 + 1) << 1 = 010 and runs to 110 for E; length 4 starts at (6
    // + 1) << 1 = 1110.
    const std::vector<std::string> expected = {"010", "011", "100", "101", "110", "00", "1110", "1111"};
    for (Deflate::BitOrder order : bothOrders) {
        Deflate::PrefixCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 4}, order);
        for (std::size_t symbol = 0; symbol < expected.size(); ++symbol) {
            EXPECT_EQ(wireBits(code.entries[symbol], order), expected[symbol]) << "symbol " << symbol;
        }
    }
    EXPECT_EQ(codeOf({3, 3, 3, 3, 3, 2, 4, 4}, Deflate::BitOrder::FirstBitHighest).entries[6].code, 0b1110u);
    // 010 reads the same both ways, so the next check is the one that shows the reversal: B is
    // sent as 011 and stored as 110.
    EXPECT_EQ(codeOf({3, 3, 3, 3, 3, 2, 4, 4}).entries[0].code, 0b010u);
    EXPECT_EQ(codeOf({3, 3, 3, 3, 3, 2, 4, 4}).entries[1].code, 0b110u);
}

TEST(PrefixTree, DecodesEverySymbolOfACompleteCode)
{
    for (Deflate::BitOrder order : bothOrders) {
        // Symbol 7 has length 0, so symbol 8 takes the code word 1111. The gap shows that unused
        // symbols get no code word and yet count in symbols().
        Deflate::PrefixCode code = codeOf({3, 3, 3, 3, 3, 2, 4, 0, 4}, order);
        Deflate::PrefixTree tree;
        ASSERT_TRUE(tree.build(code));
        EXPECT_EQ(tree.symbols(), 9u);
        Bits bits;
        std::vector<std::uint32_t> sent = {5, 0, 8, 6, 4, 4, 1, 2, 3};
        for (std::uint32_t symbol : sent) {
            bits.text += wireBits(code.entries[symbol], order);
        }
        for (std::uint32_t symbol : sent) {
            EXPECT_EQ(tree.decode(bits), symbol);
        }
        // The tree must consume exactly the bits of the code words it returned, since whatever
        // follows them in a stream belongs to the next reader.
        EXPECT_EQ(bits.position, bits.text.size());
    }
}

TEST(PrefixTree, IncompleteCodeReportsTheEmptySlot)
{
    // One symbol of length 1 leaves the code "1" unused; lengths 1 and 3
    // give "0" and "100", leaving "101" and "11".
    Deflate::PrefixTree single;
    // An incomplete code still builds. The unused words show up later, when decoding reaches one
    // and returns EMPTY.
    ASSERT_TRUE(single.build(codeOf({0, 1})));
    Bits zero{"0"};
    EXPECT_EQ(single.decode(zero), 1u);
    Bits one{"1"};
    EXPECT_EQ(single.decode(one), Deflate::PrefixTree::EMPTY);

    Deflate::PrefixTree deep;
    ASSERT_TRUE(deep.build(codeOf({1, 3})));
    Bits unused{"101"};
    EXPECT_EQ(deep.decode(unused), Deflate::PrefixTree::EMPTY);
    // The slot of "101" lies at depth 3, so all three bits are consumed before EMPTY is returned.
    EXPECT_EQ(unused.position, 3u);
    Bits shallow{"11"};
    EXPECT_EQ(deep.decode(shallow), Deflate::PrefixTree::EMPTY);

    Deflate::PrefixTree none;
    // With no code word at all the build succeeds too, and decoding gives EMPTY rather than a
    // symbol.
    ASSERT_TRUE(none.build(codeOf({0, 0, 0})));
    Bits any{"0"};
    EXPECT_EQ(none.decode(any), Deflate::PrefixTree::EMPTY);
}

TEST(PrefixTree, OverSubscribedCodesAreRefused)
{
    // A code of length n takes 1/2^n of the code space, and the total may not pass 1. The first
    // three cases add up to 1.5, 1.25 and 1.125. The last takes hardly any space and is refused
    // for its length alone.
    const std::vector<std::vector<std::uint32_t>> cases = {
        {1, 1, 1},       // three codes of one bit
        {1, 2, 2, 2},    // a full code plus one
        {2, 2, 2, 2, 3}, // the extra code past a full length-2 code
        {33},            // longer than a code can be stored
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
    std::uint64_t peek() const
    {
        // The next unread character becomes bit 0, as FirstBitLowest codes expect: "011" gives
        // 0b110, which is 6.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 64 && position + i < text.size(); ++i) {
            value |= std::uint64_t(text[position + i] == '1') << i;
        }
        return value;
    }
    // Tells real bits from the zeros that peek() adds. The position must not pass the end of the
    // text, because the unsigned subtraction would wrap; drop() does not check this, so its caller
    // has to stay within available().
    std::uint32_t available() const { return std::uint32_t(std::min<std::size_t>(64, text.size() - position)); }
    void drop(std::uint32_t count) { position += count; }
    std::uint32_t bit() { return text.at(position++) == '1' ? 1 : 0; }
};

// Symbols and positions after each, until an unused code word (EMPTY) or
// the end of the bits (the last entry then is "end").
template <class Decoder, class Source>
std::vector<std::string> decodeAll(const Decoder& decoder, Source bits)
{
    // The source is taken by value, so each decoder starts on its own copy. With the lengths {3,
    // 3, 3, 3, 3, 2, 4, 4} the text "00010" gives "5@2", "0@5" and "end".
    std::vector<std::string> steps;
    for (;;) {
        try {
            const std::uint32_t symbol = decoder.decode(bits);
            steps.push_back(std::to_string(symbol) + "@" + std::to_string(bits.position));
            // The step is recorded before this check, so the position at which an unused word was
            // noticed is compared as well.
            if (symbol == Deflate::PrefixTree::EMPTY) {
                return steps;
            }
        } catch (const std::out_of_range&) {
            // No position is recorded here, so decoders may differ in how many bits they took
            // before running out.
            steps.push_back("end");
            return steps;
        }
    }
}

} // namespace

TEST(PrefixTable, DecodesAsTheTreeDoes)
{
    // Complete codes with codes shorter and longer than the root table,
    // incomplete ones, a single one-bit code and no code at all.
    std::vector<std::uint32_t> deep;
    for (std::uint32_t length = 1; length <= 15; ++length) {
        deep.push_back(length);
    }
    // The lengths 1 to 15 leave 1/2^15 of the code space free, and a second code of length 15
    // fills it exactly.
    deep.push_back(15);
    std::vector<std::uint32_t> literalLike(288);
    for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
        literalLike[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    const std::vector<std::vector<std::uint32_t>> codes = {{3, 3, 3, 3, 3, 2, 4, 4}, deep,   literalLike, {1, 3},
                                                           {2, 0, 12, 5, 12},        {0, 1}, {0, 0, 0}};
    std::uint32_t seed = 5;
    for (const auto& lengths : codes) {
        const Deflate::PrefixCode code = codeOf(lengths);
        Deflate::PrefixTree tree;
        ASSERT_TRUE(tree.build(code));
        // With 4 root bits every code of literalLike, 7 to 9 bits long, is longer than the root;
        // with 10 they all fit. The lengths above 10 in deep exceed both roots.
        for (std::uint32_t rootBits : {4u, 10u}) {
            Deflate::PrefixTable table(rootBits);
            ASSERT_TRUE(table.build(code));
            for (int round = 0; round < 300; ++round) {
                std::string text;
                // The fixed start value makes failures repeatable, and the unsigned arithmetic
                // wraps at 2^32. The bits used are taken from higher positions because the low
                // bits of such a generator repeat after short periods.
                seed = seed * 1664525u + 1013904223u;
                // Mostly ones reach the long and the unused code words.
                const std::uint32_t ones = 1 + (seed >> 30);
                for (std::uint32_t i = 0; i < (seed >> 8) % 60; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    // seed >> 28 lies in 0 to 15. With ones = 1 half of these values give '1',
                    // with ones = 4 twelve of the sixteen do. The text may stay empty and holds at
                    // most 59 characters.
                    text += (seed >> 28) % (ones + 1) != 0 ? '1' : '0';
                }
                // Near the end the zeros from peek() can look like part of a code word. The tree
                // reports "end" there, so the table must not return a symbol that needs those
                // zeros.
                EXPECT_EQ(decodeAll(table, PeekBits{text}), decodeAll(tree, Bits{text}))
                    << "code of " << lengths.size() << " symbols, root " << rootBits << ", bits " << text;
            }
        }
    }
}

TEST(PrefixCode, TellsHowTheLengthsFillTheCode)
{
    using Fill = Deflate::PrefixCode::Fill;
    const std::vector<std::pair<std::vector<std::uint32_t>, Fill>> cases = {
        {{1, 1}, Fill::Complete},   {{3, 3, 3, 3, 3, 2, 4, 4}, Fill::Complete}, {{0, 1}, Fill::Incomplete},
        {{0, 0}, Fill::Incomplete}, {{1, 2, 2, 2}, Fill::OverSubscribed},       {{33}, Fill::OverSubscribed},
    };
    for (const auto& [lengths, fill] : cases) {
        EXPECT_EQ(codeOf(lengths).fill(), fill) << "count " << lengths.size();
    }
    // Counts the symbols that have a code: three of the five lengths are not zero.
    EXPECT_EQ(codeOf({0, 2, 0, 2, 1}).used(), 3u);
}

namespace {

using Deflate::PackedTable;

// RFC 1951's length table for the symbols 257 to 285 and distance table.
const std::vector<Deflate::Base> LENGTH_BASES = {
    {3, 0},  {4, 0},  {5, 0},  {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},  {11, 1}, {13, 1},
    {15, 1}, {17, 1}, {19, 2}, {23, 2},  {27, 2},  {31, 2},  {35, 3},  {43, 3},  {51, 3}, {59, 3},
    {67, 4}, {83, 4}, {99, 4}, {115, 4}, {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}};
// Each entry is the first distance of a symbol and its number of extra bits: {5, 1} covers 5 and
// 6, so the next starts at 7. The last reaches 24577 + 8191 = 32768. Symbols 30 and 31 have no
// entry.
const std::vector<Deflate::Base> DISTANCE_BASES = {
    {1, 0},     {2, 0},     {3, 0},     {4, 0},      {5, 1},      {7, 1},     {9, 2},     {13, 2},
    {17, 3},    {25, 3},    {33, 4},    {49, 4},     {65, 5},     {97, 5},    {129, 6},   {193, 6},
    {257, 7},   {385, 7},   {513, 8},   {769, 8},    {1025, 9},   {1537, 9},  {2049, 10}, {3073, 10},
    {4097, 11}, {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13}};

// The symbol the tree walk finds from `from` on in the index's bits, or
// nothing when the bits run out or reach an unused code word.
struct Walk {
    bool found = false;
    std::uint32_t symbol = 0;
    std::uint32_t length = 0;
};

// Bit 0 of the index is the first bit read, and the returned length counts from `from`. With the
// code words "0" and "100", index 0b0010 of 4 bits gives symbol 0 with length 1 from bit 0, then
// symbol 1 with length 3 from bit 1.
Walk walk(const Deflate::PrefixTree& tree, std::uint32_t index, std::uint32_t bits, std::uint32_t from)
{
    Bits source;
    for (std::uint32_t bit = from; bit < bits; ++bit) {
        source.text += ((index >> bit) & 1) ? '1' : '0';
    }
    try {
        const std::uint32_t symbol = tree.decode(source);
        if (symbol == Deflate::PrefixTree::EMPTY) {
            return {};
        }
        return {true, symbol, std::uint32_t(source.position)};
    } catch (const std::out_of_range&) {
        return {};
    }
}

// Every index of the packed table says what the tree walk finds in its bits.
void expectAsTheWalk(const std::vector<std::uint32_t>& lengths, std::uint32_t bits, bool literals,
                     const std::string& name)
{
    const Deflate::PrefixCode code = codeOf(lengths);
    Deflate::PrefixTree tree;
    ASSERT_TRUE(tree.build(code));
    const std::vector<Deflate::Base>& bases = literals ? LENGTH_BASES : DISTANCE_BASES;
    PackedTable table;
    table.build(code, bits, literals, bases.data(), std::uint32_t(bases.size()));
    // Symbols below 256 are literal bytes and 256 ends the block, so the length bases start at
    // 257.
    const std::uint32_t first = literals ? 257 : 0;
    for (std::uint32_t index = 0; index < (1u << bits); ++index) {
        const std::uint32_t entry = table.view().lookup(index);
        const Walk one = walk(tree, index, bits, 0);
        const std::string where = name + ", index " + std::to_string(index);
        // Three cases share this entry: the code is longer than the index, the word is unused, or
        // the symbol has no base, as with 286 and 287 for lengths and 30 and 31 for distances.
        if (!one.found || one.symbol >= first + bases.size()) {
            EXPECT_EQ(entry, PackedTable::SLOW) << where;
            continue;
        }
        if (literals && one.symbol < 256) {
            ASSERT_TRUE(entry & PackedTable::LITERAL) << where;
            EXPECT_EQ(PackedTable::base(entry) & 0xFF, one.symbol) << where;
            // A second literal whenever its code lies wholly in the index.
            const Walk two = walk(tree, index, bits, one.length);
            // An end or length symbol after the literal does not join the pair; the entry then
            // stands for the first literal alone.
            const bool pair = two.found && two.symbol < 256;
            // In a literal entry this field holds the number of literals, and codeBits covers all
            // of them. Two codes of 2 bits give 2 literals and 4 code bits, with the first byte in
            // the low half of the base.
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
        // The base comes without the extra bits added, and codeBits above counts the code word
        // alone, so the extra bits are still to be read.
        EXPECT_EQ(PackedTable::base(entry), bases[one.symbol - first].value) << where;
        EXPECT_EQ(PackedTable::extraBits(entry), bases[one.symbol - first].extraBits) << where;
    }
}

} // namespace

TEST(PackedTable, EveryIndexResolvesAsTheTreeWalks)
{
    // Short literal codes that pair up, codes longer than the root, the
    // symbols 286 and 287, and a code that leaves words unused.
    std::vector<std::uint32_t> skewed(288, 0);
    const std::uint32_t shortLengths[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15};
    const std::uint32_t symbols[] = {0, 255, 7, 256, 286, 257, 3, 285, 200, 258, 100, 284, 287, 9, 1};
    // Symbol 286 gets 6 bits and lies within both roots used below, so its entries test the
    // missing base. The lengths add up to half of the code space, which leaves the other half
    // unused.
    for (std::size_t i = 0; i < 15; ++i) {
        skewed[symbols[i]] = shortLengths[i];
    }
    std::vector<std::uint32_t> fixed(288);
    for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
        fixed[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    std::vector<std::uint32_t> incomplete(286, 0);
    // The code words are "0", "100" and "1010". An index of eight zeros therefore holds a pair of
    // literals 65 with 2 code bits, although more of them would fit.
    incomplete[65] = 1;
    incomplete[256] = 3;
    incomplete[260] = 4;
    expectAsTheWalk(skewed, 11, true, "skewed");
    expectAsTheWalk(skewed, 6, true, "skewed, small root");
    // All codes fit in 9 bits here, but literals take 8 or 9, so no entry can hold a pair.
    expectAsTheWalk(fixed, 9, true, "fixed");
    expectAsTheWalk(incomplete, 8, true, "incomplete");
    std::vector<std::uint32_t> distances(32, 5);
    expectAsTheWalk(distances, 5, false, "fixed distances");
    expectAsTheWalk({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 8, false, "deep distances");
}

TEST(Format, LengthAndDistanceTablesAreTheStandardOnes)
{
    ASSERT_EQ(Deflate::LENGTHS.size(), LENGTH_BASES.size());
    // The last length entry stands apart: {227, 5} could reach 227 + 31 = 258, yet 258 has an
    // entry of its own without extra bits.
    for (std::size_t i = 0; i < LENGTH_BASES.size(); ++i) {
        EXPECT_EQ(Deflate::LENGTHS[i].value, LENGTH_BASES[i].value) << "length symbol " << 257 + i;
        EXPECT_EQ(Deflate::LENGTHS[i].extraBits, LENGTH_BASES[i].extraBits) << "length symbol " << 257 + i;
    }
    ASSERT_EQ(Deflate::DISTANCES.size(), DISTANCE_BASES.size());
    for (std::size_t i = 0; i < DISTANCE_BASES.size(); ++i) {
        EXPECT_EQ(Deflate::DISTANCES[i].value, DISTANCE_BASES[i].value) << "distance symbol " << i;
        EXPECT_EQ(Deflate::DISTANCES[i].extraBits, DISTANCE_BASES[i].extraBits) << "distance symbol " << i;
    }
}
