#include "framework/stream/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using ZARV::Crc32;

namespace {

// Starts from all ones and complements at the end, as CRC-32 usually does; with no bytes the two
// cancel and give 0.
std::uint32_t crc(const std::string& text)
{
    Crc32 calculator;
    calculator.reset(0xFFFFFFFF);
    calculator.update(text.data(), text.size());
    return ~calculator.value();
}

// The plain form, one byte and one look-up at a time, for the faster one to match.
std::uint32_t bytewise(std::uint32_t value, const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        // Entry n is what eight single-bit steps make of the byte n.
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    for (std::size_t i = 0; i < count; ++i)
        value = table[(value ^ bytes[i]) & 0xFF] ^ (value >> 8);
    return value;
}

} // namespace

TEST(CrcTest, KnownValues)
{
    EXPECT_EQ(crc("IEND"), 0xAE426082u);
    EXPECT_EQ(crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc(""), 0u);
}

TEST(CrcTest, AgreesWithZlibAcrossUpdates)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(char(i * 7 + i / 13));
    Crc32 calculator;
    calculator.reset(0xFFFFFFFF);
    calculator.update(bytes.data(), 300);
    // 300 leaves four bytes over after the last step of eight, so this call must carry on from the
    // register they produced.
    calculator.update(bytes.data() + 300, bytes.size() - 300);
    const auto expected = ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    EXPECT_EQ(~calculator.value(), expected);
}

// Both paths, the carry-less folding where the processor has it and the
// table-driven reference, against the bytewise form: lengths around the
// 16- and 64-byte steps, from unaligned starts, from a register that is not
// the usual start value.
TEST(CrcTest, MatchesTheBytewiseFormAtEveryLengthAndOffset)
{
    std::vector<std::uint8_t> bytes(1200);
    std::uint32_t seed = 99;
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = std::uint8_t(seed >> 24);
    }
    for (const bool plain : {false, true}) {
        Crc32 calculator;
        calculator.usePlainPath(plain);
        for (std::size_t offset = 0; offset < 17; ++offset)
            for (std::size_t length = 0; length + offset <= bytes.size(); length += 1 + length / 16) {
                const std::uint32_t start = 0x12345678u + std::uint32_t(length);
                calculator.reset(start);
                calculator.update(bytes.data() + offset, length);
                ASSERT_EQ(calculator.value(), bytewise(start, bytes.data() + offset, length))
                    << plain << " " << offset << " " << length;
            }
    }
}
