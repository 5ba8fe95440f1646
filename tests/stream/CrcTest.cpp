#include "framework/stream/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

using ZARV::Crc32;

namespace {

std::uint32_t crc(const std::string& text)
{
    Crc32 calculator;
    calculator.reset(0xFFFFFFFF);
    calculator.update(text.data(), text.size());
    return ~calculator.value();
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
    calculator.update(bytes.data() + 300, bytes.size() - 300);
    const auto expected = ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    EXPECT_EQ(~calculator.value(), expected);
}
