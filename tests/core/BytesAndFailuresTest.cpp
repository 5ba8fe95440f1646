/*
 * Checks three helpers on small fixed inputs: reads of whole numbers from a byte array,
 * hexadecimal text, and the exception that a named codec raises. The tests share no state and
 * compare with results written out by hand.
 */
#include "framework/core/ByteReader.h"
#include "framework/core/CodecFailure.h"
#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace ZARV;

TEST(ByteReader, ReadsEitherOrderAndRefusesReadsPastTheEnd)
{
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF};
    const ByteReader little(bytes, sizeof bytes);
    const ByteReader big(bytes, sizeof bytes, ByteOrder::big);
    // The byte at the given offset is the lowest: 0x01 and 0x02 make 0x0201.
    EXPECT_EQ(little.u16(0), 0x0201u);
    EXPECT_EQ(little.u24(1), 0x040302u);
    EXPECT_EQ(little.u32(1), 0xFF040302u);
    EXPECT_EQ(big.u16(3), 0x04FFu);
    EXPECT_EQ(big.u24(0), 0x010203u);
    EXPECT_EQ(big.u32(0), 0x01020304u);
    // The last whole value fits; one byte further, or an offset that would
    // wrap, does not.
    EXPECT_NO_THROW(little.u32(1));
    EXPECT_THROW(little.u32(2), BoundException<std::uint64_t>);
    EXPECT_THROW(big.u16(4), BoundException<std::uint64_t>);
    // SIZE_MAX + 2 wraps to 1, which a check on the sum would take for an offset inside the 5
    // bytes.
    EXPECT_THROW(big.u16(SIZE_MAX), BoundException<std::uint64_t>);
    EXPECT_THROW(ByteReader(nullptr, 0).u16(0), BoundException<std::uint64_t>);
}

TEST(Hexadecimal, FormatsAsEachFormatShowsItsCodes)
{
    // `digits` is a least width: 0x7 with 2 gains a zero, a 16-digit value with 2 keeps every
    // digit, and 0 with 0 still shows one.
    struct Case {
        std::uint64_t value;
        unsigned digits;
        const char* prefix;
        HexLetters letters;
        const char* text;
    } cases[] = {
        {0x800, 8, "0x", HexLetters::upper, "0x00000800"},
        {0xF00F, 8, "0x", HexLetters::upper, "0x0000F00F"},
        {0xFFFFFFFF, 8, "0x", HexLetters::upper, "0xFFFFFFFF"},
        {0x3B, 2, "0x", HexLetters::upper, "0x3B"},
        {0x7, 2, "x", HexLetters::upper, "x07"},
        {0xC3, 0, "", HexLetters::lower, "c3"},
        {0, 0, "", HexLetters::lower, "0"},
        {0x123456789ABCDEF0, 2, "0x", HexLetters::upper, "0x123456789ABCDEF0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexadecimal(c.value, c.digits, c.prefix, c.letters), c.text) << c.text;
}

TEST(CodecFailure, NamesTheFormatBeforeTheDetail)
{
    constexpr CodecFailure fail{"zlib"};
    try {
        fail("zlib checksum missmatch");
        // Reached only if the call returns instead of throwing.
        FAIL() << "no failure raised";
    } catch (const Migration::FormatException& failure) {
        EXPECT_EQ(failure.message(), "zlib : zlib checksum missmatch");
    }
}
