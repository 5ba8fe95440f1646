/*
 * Checks how entropy-coded bytes become numbers: a bit reader takes them through an unstuffer that
 * drops the zero byte after 0xFF, and a separate function turns a bit field and its length into a
 * signed value.
 */
#include "framework/core/Exception.h"
#include "framework/jpeg/BitReader.h"
#include "framework/jpeg/EntropyDecoder.h"
#include "framework/stream/BufferStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ZARV;
using namespace ZARV::Jpeg;

namespace {

TEST(JPEGBitReaderTest, ReceiveTakesMostSignificantBitsFirstAcrossBytes)
{
    const std::vector<std::uint8_t> bytes{0xA5, 0x3C, 0xFF, 0x00, 0x81};
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    EntropyDecoder::ByteUnstuffer unstuffer;
    unstuffer.setStream(&stream);
    Jpeg::BitReader bits(&unstuffer);
    EXPECT_EQ(bits.receive(0), 0u);
    EXPECT_EQ(bits.receive(3), 0b101u);
    // 0xA5 is 1010 0101: after its leading 101 the five bits 00101 are left, and four more come
    // from 0011 at the top of 0x3C.
    EXPECT_EQ(bits.receive(9), 0b001010011u);
    bits.discard();                    // the rest of 0x3C
    EXPECT_EQ(bits.receive(8), 0xFFu); // its stuff byte is dropped
    EXPECT_EQ(bits.bit(), 1u);
    EXPECT_EQ(bits.receive(7), 1u);
    EXPECT_TRUE(unstuffer.atEnd());
    try {
        bits.receive(33);
        FAIL() << "33 bits were accepted";
    } catch (const BoundException<unsigned int>& failure) {
        EXPECT_EQ(failure.value, 33u);
        EXPECT_EQ(failure.bound, 32u);
    }
}

TEST(JPEGBitReaderTest, ExtendMapsCategoriesToSignedValues)
{
    struct Case {
        std::uint32_t v, s;
        std::int32_t expected;
    };
    // Values in the lower half of the s-bit range are negative: with 3 bits, 3 gives 3 - 7 = -4,
    // while 4 stays 4.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, -1}, Case{1, 1, 1}, Case{0, 3, -7}, Case{3, 3, -4}, Case{4, 3, 4},
                          Case{7, 3, 7}, Case{0, 11, -2047}, Case{2047, 11, 2047}})
        EXPECT_EQ(extend(c.v, c.s), c.expected) << c.v << " in " << c.s << " bits";
}

} // namespace
