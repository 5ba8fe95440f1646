/*
 * Pins down how buffers grow and check ranges, and how streams seek, read, write and fail at their
 * ends. Most cases lay a BufferStream or ConstBufferStream over a buffer, then compare tell() and
 * the bytes with values worked out by hand. The same stream is reused from step to step, so each
 * expectation depends on the position the earlier calls left. Failures are checked by exception
 * type and, where callers may see them, by exact message or by the values carried.
 */
#include "framework/core/Exception.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/CppInStream.h"
#include "framework/stream/CppOutStream.h"
#include "framework/stream/SizeMeasureWriteStream.h"
#include "framework/stream/StreamPump.h"
#include "tests/stream/TextReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace ZARV;

namespace {

std::string text(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size());
}

TEST(IncrementalBuffer, GrowthRules)
{
    IncrementalBuffer buffer(10, 10);
    for (std::uint32_t i = 0; i < 10; ++i)
        buffer.data()[i] = std::uint8_t(i);
    buffer.resize(11);
    // Growing past the capacity may reserve more than was asked, here 20 for 11, while a large
    // jump such as 50 below gets just 50. Shrinking keeps the capacity, and growth keeps the old
    // bytes.
    EXPECT_EQ(buffer.capacity(), 20u);
    EXPECT_EQ(buffer.constData()[9], 9);
    buffer.resize(3);
    EXPECT_EQ(buffer.capacity(), 20u);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.constData()[2], 2);

    IncrementalBuffer wide(10, 10);
    wide.resize(50);
    EXPECT_EQ(wide.capacity(), 50u);

    IncrementalBuffer empty;
    EXPECT_EQ(empty.capacity(), 0u);
    empty.append("abc", 3);
    empty.append("de", 2);
    EXPECT_EQ(text(empty), "abcde");
}

TEST(Buffer, RangeChecksAndConstAccess)
{
    const char bytes[] = "abcd";
    BorrowConstBuffer borrowed(bytes, 4);
    EXPECT_EQ(borrowed.constData(1, 3)[0], 'b');
    try {
        // Offset 2 plus length 3 ends at 5, past the 4 bytes; the exception carries that end, not
        // the offset or the length.
        borrowed.constData(2, 3);
        FAIL();
    } catch (const BoundException<std::uint32_t>& e) {
        EXPECT_EQ(e.value, 5u);
        EXPECT_EQ(e.bound, 4u);
    }
    // In 32 bits 1 + 0xFFFFFFFF wraps to 0, so a check that merely compared the sum with the size
    // would let this through.
    EXPECT_THROW(borrowed.constData(1, 0xFFFFFFFFu), BoundException<std::uint32_t>);
    try {
        borrowed.data();
        FAIL();
    } catch (const AccessException& e) {
        EXPECT_EQ(e.message(), "Failed to access buffer fully because it is const. ");
    }
}

TEST(BufferStream, SeekStopsAtTheEndAndReadsFailWithoutMoving)
{
    IncrementalBuffer buffer;
    BufferStream stream(buffer);
    stream.write("hello", 5);
    stream.seek(1);
    stream.write("EL", 2);
    EXPECT_EQ(text(buffer), "hELlo");
    // A seek past the end stops at 5 and does not lengthen the buffer.
    stream.seek(100);
    EXPECT_EQ(stream.tell(), 5u);
    EXPECT_TRUE(stream.atEnd());
    char byte;
    try {
        stream.read(&byte, 1);
        FAIL();
    } catch (const StreamException& e) {
        EXPECT_EQ(e.message(), "Attempted to read over end of buffer. ");
    }
    EXPECT_EQ(stream.tell(), 5u);
}

TEST(Stream, SeekFromOrigins)
{
    IncrementalBuffer buffer(10, 10);
    ConstBufferStream stream(buffer);
    seekFrom(stream, 3, End);
    EXPECT_EQ(stream.tell(), 7u);
    seekFrom(stream, 30, End);
    EXPECT_EQ(stream.tell(), 0u);
    seekFrom(stream, 4, Forward);
    seekFrom(stream, 40, Forward);
    EXPECT_EQ(stream.tell(), 10u);
    seekFrom(stream, 3, Backward);
    EXPECT_EQ(stream.tell(), 7u);
    seekFrom(stream, 30, Backward);
    EXPECT_EQ(stream.tell(), 0u);
    // 9 is none of the three origins; the position stays at 0.
    seekFrom(stream, 5, 9);
    EXPECT_EQ(stream.tell(), 0u);
}

TEST(Stream, SkipPastRestartsOneByteLater)
{
    const std::string data = "aaabX";
    BorrowConstBuffer buffer(data.data(), 5);
    ConstBufferStream stream(buffer);
    // At offset 0 the third byte breaks the match, but the pattern starts at offset 1. Dropping
    // all the bytes matched so far would miss it; restarting one byte later ends at 4.
    stream.skipPast("aab", 3);
    EXPECT_EQ(stream.tell(), 4u);
}

TEST(Stream, ReadUntilStopsAtPatternOrCapacity)
{
    const std::string data = "abcabd--";
    BorrowConstBuffer buffer(data.data(), 8);
    ConstBufferStream stream(buffer);
    char out[8] = {};
    // The count includes the pattern itself: "abc" fails at its third byte, then "abd" ends at 6.
    EXPECT_EQ(readUntil(stream, out, 8, "abd", 3), 6u);
    EXPECT_EQ(std::string(out, 6), "abcabd");
    EXPECT_EQ(stream.tell(), 6u);
    stream.seek(0);
    EXPECT_EQ(readUntil(stream, out, 4, "xyz", 3), 4u);
    EXPECT_EQ(stream.tell(), 4u);
}

TEST(TextReader, ReadsLinesWithoutLookingAhead)
{
    const std::string data = "ab\n\nc";
    BorrowConstBuffer buffer(data.data(), std::uint32_t(data.size()));
    ConstBufferStream stream(buffer);
    TextReader reader(stream);
    std::string line;
    reader.readLine(line);
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(stream.tell(), 3u);
    reader.readLine(line);
    EXPECT_EQ(line, "");
    // The last line may end with the stream; reading beyond it still fails.
    reader.readLine(line);
    EXPECT_EQ(line, "c");
    // readLine takes a byte before it tests for the end, so a call at the end throws instead of
    // returning an empty line.
    EXPECT_THROW(reader.readLine(line), StreamException);
}

TEST(TextReader, NewlineConventions)
{
    const std::string data = "a\rb\r\nc\r\n";
    BorrowConstBuffer buffer(data.data(), std::uint32_t(data.size()));
    ConstBufferStream stream(buffer);
    TextReader reader(stream);
    reader.setNewline(CrLf);
    std::string line;
    reader.readLine(line);
    // A lone \r is no line end under CrLf, so it stays in the text.
    EXPECT_EQ(line, "a\rb");
    reader.setNewline(Lf);
    reader.readLine(line);
    EXPECT_EQ(line, "c\r");
    EXPECT_TRUE(stream.atEnd());
}

TEST(CppStreams, WrapStandardStreams)
{
    std::istringstream bad("x");
    bad.setstate(std::ios::failbit);
    // Braces are needed: with parentheses the statement would declare a variable named bad instead
    // of wrapping the stream.
    EXPECT_THROW(CppInStream{bad}, StreamException);

    std::stringstream file("hello");
    CppInStream in(file);
    EXPECT_EQ(in.size(), 5u);
    char bytes[5];
    in.read(bytes, 5);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.tell(), 5u);
    EXPECT_THROW(in.read(bytes, 1), StreamException);
    // This length is one more than a signed 64-bit count can hold, and must be refused before the
    // five-byte array is touched.
    EXPECT_THROW(in.read(bytes, 0x8000000000000000ull), BoundException<std::uint64_t>);
    in.seek(1);
    in.read(bytes, 2);
    EXPECT_EQ(std::string(bytes, 2), "el");

    std::ostringstream sink;
    CppOutStream out(sink);
    out.write("abc", 3);
    EXPECT_EQ(out.tell(), 3u);
    EXPECT_EQ(sink.str(), "abc");
}

TEST(StreamPump, CopiesInChunksAndNeedsBothEnds)
{
    IncrementalBuffer source(20000, 20000);
    for (std::uint32_t i = 0; i < source.size(); ++i)
        source.data()[i] = std::uint8_t(i * 7);
    ConstBufferStream in(source);
    IncrementalBuffer target;
    BufferStream out(target);
    // One byte of the source is left over, so the pump has to stop at the count and not at the end
    // of its input.
    StreamPump(&in, &out).pump(19999);
    ASSERT_EQ(target.size(), 19999u);
    EXPECT_EQ(std::memcmp(target.constData(), source.constData(), 19999), 0);
    try {
        // Even a pump of 0 bytes throws, so the ends are checked whatever the count.
        StreamPump(nullptr, &out).pump(0);
        FAIL();
    } catch (const UninitializedException& e) {
        EXPECT_EQ(e.message(), "Stream pump source not initialized. ");
    }
    EXPECT_THROW(StreamPump(&in, nullptr).pump(0), UninitializedException);

    SizeMeasureWriteStream measure;
    // The null pointer shows that only the length is used.
    measure.write(nullptr, 12);
    EXPECT_EQ(measure.size, 12u);
}

} // namespace
