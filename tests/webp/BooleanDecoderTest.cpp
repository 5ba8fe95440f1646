// The boolean decoder against the tests' encoder, written from the format's
// description of arithmetic coding.

#include "Vp8BooleanEncoder.h"

#include "framework/webp/BooleanDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Vp8Test::BooleanEncoder;
using ZARV::Webp::BooleanDecoder;

namespace {

struct Symbol {
    std::uint32_t bit, probability;
};

// A probability is the chance of a zero bit in 256ths. With skewed set, a symbol of probability
// 255 is therefore a one about once in 256 draws. The fixed seed makes each run repeat the same
// symbols.
std::vector<Symbol> randomSymbols(std::size_t count, std::uint32_t seed, bool skewed)
{
    std::vector<Symbol> symbols;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Gives 1 to 255, never 0.
        const std::uint32_t probability = 1 + (seed >> 8) % 255;
        // A second step, so that the bit is not drawn from the same number as its probability.
        seed = seed * 1664525u + 1013904223u;
        // Skewed bits follow their probability, as real data does, so that
        // long runs of the likely value and the rare unlikely one both occur.
        const std::uint32_t bit = skewed ? ((seed >> 8) % 256 >= probability) : (seed >> 20) & 1;
        symbols.push_back({bit, probability});
    }
    return symbols;
}

TEST(BooleanDecoderTest, ReadsWhatTheEncoderWrote)
{
    for (bool skewed : {false, true}) {
        const std::vector<Symbol> symbols = randomSymbols(20000, skewed ? 7 : 3, skewed);
        BooleanEncoder encoder;
        for (const Symbol& s : symbols)
            encoder.put(s.bit, s.probability);
        const std::vector<std::uint8_t> bytes = encoder.finish();
        BooleanDecoder decoder(bytes.data(), bytes.size());
        // The stream does not store the probabilities, so the decoder has to be given the same
        // ones in the same order. After one wrong bit the rest means nothing, hence the assertion
        // that stops.
        for (std::size_t i = 0; i < symbols.size(); ++i)
            ASSERT_EQ(decoder.bit(symbols[i].probability), symbols[i].bit) << "symbol " << i << ", skewed " << skewed;
    }
}

TEST(BooleanDecoderTest, LiteralsAreMostSignificantBitFirstAndSignsFollow)
{
    BooleanEncoder encoder;
    // The bits are grouped by the reads below as 10110, then 10 and 1, then 1, 110 and 1, then 0.
    // Literals use even odds, 128 of 256.
    for (std::uint32_t bit : {1u, 0u, 1u, 1u, 0u, 1u, 0u, 1u, 1u, 1u, 1u, 0u, 1u, 0u})
        encoder.put(bit, 128);
    const std::vector<std::uint8_t> bytes = encoder.finish();
    BooleanDecoder decoder(bytes.data(), bytes.size());
    EXPECT_EQ(decoder.literal(5), 0b10110u);
    EXPECT_EQ(decoder.signedLiteral(2), -2);  // 10, then sign 1
    EXPECT_EQ(decoder.optionalSigned(3), -6); // flag 1, 110, then sign 1
    EXPECT_EQ(decoder.optionalSigned(3), 0);  // flag 0
}

TEST(BooleanDecoderTest, ReadsZerosPastTheEnd)
{
    const std::uint8_t bytes[] = {0xC3, 0x5A, 0xFF, 0x01, 0x80, 0x7E, 0x99, 0x42, 0x00, 0xE7};
    std::vector<std::uint8_t> padded(bytes, bytes + sizeof(bytes));
    padded.resize(padded.size() + 10000, 0);
    BooleanDecoder decoder(bytes, sizeof(bytes));
    BooleanDecoder reference(padded.data(), padded.size());
    for (int i = 0; i < 10000; ++i) {
        const std::uint32_t probability = 1 + (i * 37) % 255;
        ASSERT_EQ(decoder.bit(probability), reference.bit(probability)) << i;
    }
    EXPECT_TRUE(decoder.exhausted());
    EXPECT_FALSE(reference.exhausted());
    BooleanDecoder empty(nullptr, 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(empty.bit(1 + i), 0u);
    EXPECT_TRUE(empty.exhausted());
}

TEST(BooleanDecoderTest, RunsOutWhenItsWindowPassesTheLastByte)
{
    // Even odds shift one bit each but for the first, which here is a 1 and
    // shifts one too: 72 shifts leave the 8-bit window on the last of 10
    // bytes, the 73rd moves it past, and the next bit has to read beyond.
    const std::uint8_t bytes[] = {0xC3, 0x5A, 0xFF, 0x01, 0x80, 0x7E, 0x99, 0x42, 0x00, 0xE7};
    BooleanDecoder decoder(bytes, sizeof(bytes));
    for (int i = 0; i < 73; ++i)
        decoder.flag();
    EXPECT_FALSE(decoder.exhausted());
    decoder.flag();
    EXPECT_TRUE(decoder.exhausted());
}

} // namespace
