// The table decoder against the tree walk it replaces, on every 16-bit
// pattern, for codes with short, long and missing lengths.

#include "framework/deflate/PrefixCode.h"
#include "framework/jpeg/HuffmanLookup.h"

#include <gtest/gtest.h>

#include <vector>

using ZARV::Deflate::PrefixCode;
using ZARV::Deflate::PrefixTree;
using ZARV::Jpeg::HuffmanLookup;

namespace {

// The bits of one 16-bit pattern, first one highest, then zeros.
struct PatternBits {
    std::uint32_t pattern;
    std::uint32_t used = 0;
    std::uint32_t bit() { return used < 16 ? (pattern >> (15 - used++)) & 1 : (++used, 0); }
};

// Entries in order of length with the extra code after them, as the
// importer installs them.
PrefixCode codeOf(const std::vector<std::uint32_t>& counts)
{
    PrefixCode code;
    for (std::uint32_t length = 1; length <= counts.size(); ++length)
        for (std::uint32_t i = 0; i < counts[length - 1]; ++i)
            code.entries.push_back({length, 0});
    code.entries.push_back({code.entries.back().length, 0});
    code.assignCodes(ZARV::Deflate::BitOrder::FirstBitHighest);
    return code;
}

TEST(JPEGHuffmanLookupTest, AgreesWithTheTreeOnEveryPattern)
{
    const std::vector<std::vector<std::uint32_t>> tables = {
        {0, 1, 5, 1, 1, 1, 1, 1, 1},                         // a typical DC table
        {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}, // a typical AC table, to 16 bits
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},    // one code of each length
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},    // only long codes, most patterns empty
        {0, 0, 0, 0, 0, 0, 0, 0, 2},                         // nine bits, the table's own length
    };
    for (const std::vector<std::uint32_t>& counts : tables) {
        const PrefixCode code = codeOf(counts);
        PrefixTree tree;
        ASSERT_TRUE(tree.build(code));
        HuffmanLookup lookup;
        lookup.build(code);
        for (std::uint32_t pattern = 0; pattern < 0x10000; ++pattern) {
            PatternBits bits{pattern};
            const std::uint32_t expected = tree.decode(bits);
            std::uint32_t length = 0;
            const std::uint32_t index = lookup.decode(pattern, length);
            ASSERT_EQ(index, expected) << "pattern " << pattern;
            if (index != HuffmanLookup::EMPTY) {
                ASSERT_EQ(length, bits.used) << "pattern " << pattern;
            }
        }
    }
}

} // namespace
