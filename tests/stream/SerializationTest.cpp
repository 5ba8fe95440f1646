/*
 * Pins down the bytes that serialization produces and what it accepts when reading them back. One
 * serialize method serves both directions: a Serializer or Deserializer over a stream visits the
 * fields in turn, and SwapEndianness wraps either to turn the byte order round. Writing and
 * reading share the stream's position, so a test must seek back to 0 between them. The later tests
 * read hand-made bytes, among them counts far larger than the data.
 */
#include "framework/stream/Serialization.h"
#include "framework/core/Exception.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/Parameters.h"

#include <gtest/gtest.h>

using namespace ZARV;

namespace {

std::string bytes(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size());
}

struct Record : Serializable {
    std::uint16_t half = 0;
    std::uint32_t word = 0;
    bool flag = false;
    float number = 0;
    std::string name;
    // The order of this chain is the wire layout: half takes bytes 0 and 1, word 2 to 5, flag byte
    // 6. Moving a field changes the offsets checked below.
    void serialize(Serialization& s) override { s(half)(word)(flag)(number)(name); }
};

TEST(Serialization, RoundTripInBothByteOrders)
{
    for (const bool swap : {false, true}) {
        Record record;
        record.half = 0x1234;
        record.word = 0xA1B2C3D4;
        record.flag = true;
        record.number = -2.5f;
        record.name = "ab";
        IncrementalBuffer buffer;
        BufferStream stream(buffer);
        {
            SwapEndianness swapped(new Serializer(stream));
            Serializer plain(stream);
            // The cast gives both branches the common base type that the conditional needs.
            Serialization& s = swap ? static_cast<Serialization&>(swapped) : plain;
            s(record);
        }
        EXPECT_EQ(record.half, 0x1234) << "writing leaves the value unchanged";
        const std::string wire = bytes(buffer);
        // Without the wrapper the low byte comes first, so 0x1234 is stored as 34 12.
        EXPECT_EQ(wire.substr(0, 2), swap ? "\x12\x34" : "\x34\x12");
        // True is written as FF, not 01.
        EXPECT_EQ(wire.substr(6, 1), "\xFF");
        stream.seek(0);
        Record back;
        if (swap) {
            SwapEndianness s(new Deserializer(stream));
            s(back);
        } else {
            deserializeFrom(stream, back);
        }
        EXPECT_EQ(back.half, 0x1234);
        EXPECT_EQ(back.word, 0xA1B2C3D4u);
        EXPECT_TRUE(back.flag);
        EXPECT_EQ(back.number, -2.5f);
        EXPECT_EQ(back.name, "ab");
    }
}

// The writer stores true as FF, but the reader must not insist on that value.
TEST(Serialization, AnyNonZeroByteIsTrue)
{
    const char one = 1;
    BorrowConstBuffer buffer(&one, 1);
    ConstBufferStream stream(buffer);
    bool flag = false;
    Deserializer deserializer(stream);
    deserializer(flag);
    EXPECT_TRUE(flag);
}

TEST(Parameters, MapWireForm)
{
    Parameters parameters;
    parameters.set("size", "4160");
    parameters.set("offset", "664");
    IncrementalBuffer buffer;
    BufferStream stream(buffer);
    serializeTo(stream, parameters);
    // A count, all the keys, then all the values, each string behind its four-byte length. Keys go
    // out sorted, so "offset" leads although it was set second. The explicit length of 4 keeps the
    // zero bytes, at which a plain literal would end.
    const std::string expected = std::string("\x02\0\0\0", 4) + std::string("\x06\0\0\0", 4) + "offset" +
                                 std::string("\x04\0\0\0", 4) + "size" + std::string("\x03\0\0\0", 4) + "664" +
                                 std::string("\x04\0\0\0", 4) + "4160";
    EXPECT_EQ(bytes(buffer), expected);
}

TEST(Parameters, ReadKeepsStoredValueOrderAndDropsOthers)
{
    // Keys stored unsorted: b then a, values in that order.
    const std::string wire = std::string("\x02\0\0\0", 4) + std::string("\x01\0\0\0", 4) + "b" +
                             std::string("\x01\0\0\0", 4) + "a" + std::string("\x01\0\0\0", 4) + "B" +
                             std::string("\x01\0\0\0", 4) + "A";
    BorrowConstBuffer buffer(wire.data(), std::uint32_t(wire.size()));
    ConstBufferStream stream(buffer);
    Parameters parameters;
    parameters.set("stale", "x");
    // Values pair with keys by their place in the data. Sorting the keys before pairing them would
    // give "B" to a.
    deserializeFrom(stream, parameters);
    EXPECT_EQ(parameters.get("a"), "A");
    EXPECT_EQ(parameters.get("b"), "B");
    EXPECT_FALSE(parameters.has("stale"));
    try {
        parameters.get("stale");
        FAIL();
    } catch (const NotFoundException<std::string>& e) {
        EXPECT_EQ(e.item, "stale");
        // Compares only the start of the type name, which leaves the template arguments out.
        EXPECT_EQ(e.place.substr(0, 15), "class std::map<");
    }

    // Four zero bytes are a count of no entries, and reading them must clear the a and b left from
    // before.
    const std::string empty(4, '\0');
    BorrowConstBuffer emptyBuffer(empty.data(), 4);
    ConstBufferStream emptyStream(emptyBuffer);
    deserializeFrom(emptyStream, parameters);
    EXPECT_TRUE(parameters.items().empty());
}

TEST(Serialization, CorruptCountsFailOnTheStream)
{
    // A vector claiming 4 billion strings, and a string claiming 4 GB.
    const std::string wire = "\xFF\xFF\xFF\xFF\x01\0\0\0x";
    BorrowConstBuffer buffer(wire.data(), std::uint32_t(wire.size()));
    ConstBufferStream stream(buffer);
    STLVectorSerializable<std::string> strings;
    EXPECT_THROW(deserializeFrom(stream, strings), StreamException);
    // The failed read has already moved past the count, so go back for the next target to meet the
    // same huge number. Each must fail with a StreamException, not with an allocation error.
    stream.seek(0);
    Deserializer deserializer(stream);
    std::string text;
    EXPECT_THROW(deserializer(text), StreamException);
    stream.seek(0);
    IncrementalBuffer block;
    EXPECT_THROW(deserializer(block), StreamException);
}

} // namespace
