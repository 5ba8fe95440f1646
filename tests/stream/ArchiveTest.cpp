#include "framework/core/Exception.h"
#include "framework/stream/Archive.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZARV;

namespace {

std::string contents(Archive& archive, const std::string& name)
{
    auto reader = archive.openReader(name);
    EXPECT_TRUE(reader) << name;
    if (!reader)
        return "";
    std::string text(archive.size(name), '\0');
    reader->stream().read(text.data(), text.size());
    EXPECT_TRUE(reader->stream().atEnd());
    return text;
}

void put(Archive& archive, const std::string& name, const std::string& text, bool append = false)
{
    auto writer = append ? archive.openAppender(name) : archive.openWriter(name);
    writer->stream().write(text.data(), text.size());
}

std::vector<std::string> names(Archive& archive)
{
    std::vector<std::string> result;
    for (auto entry = archive.iterate(); entry->valid(); entry->next())
        result.push_back(entry->name());
    return result;
}

std::string bytesOf(const Buffer& buffer) { return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size()); }

// A read-only archive over a copy of bytes.
struct Image {
    explicit Image(std::string bytes) : bytes(std::move(bytes)), buffer(this->bytes.data(), std::uint32_t(this->bytes.size())), stream(buffer), archive(stream) {}
    std::string bytes;
    BorrowConstBuffer buffer;
    ConstBufferStream stream;
    Archive archive;
};

// A block laid out by hand, for records the writing code never produces.
std::string block(std::vector<Archive::Header::Entry> entries, const std::string& data, std::uint8_t version = 1)
{
    Archive::Leader leader;
    leader.version = version;
    Archive::Header header(version == 1);
    header.entries.items = std::move(entries);
    IncrementalBuffer head;
    BufferStream out(head);
    serializeTo(out, leader);
    serializeTo(out, header);
    header.length = head.size() + 8 + data.size();
    head.setSize(0);
    out.seek(0);
    serializeTo(out, leader);
    serializeTo(out, header);
    Crc32 crc;
    crc.reset(0xFFFFFFFF);
    crc.update(head.constData(), head.size());
    Archive::Trailer trailer;
    trailer.check = ~crc.value();
    trailer.complement = crc.value();
    serializeTo(out, trailer);
    return bytesOf(head) + data;
}

Archive::Header::Entry record(const std::string& name, const std::string& offset, const std::string& size)
{
    Archive::Header::Entry entry(name);
    entry.parameters.set("offset", offset);
    entry.parameters.set("size", size);
    return entry;
}

// A block whose one record points at the block's own data.
std::string dataBlock(Archive::Header::Entry entry, const std::string& data)
{
    for (;;) {
        const std::string bytes = block({entry}, data);
        const std::string offset = std::to_string(bytes.size() - data.size());
        if (entry.parameters.get("offset") == offset)
            return bytes;
        entry.parameters.set("offset", offset);
    }
}

} // namespace

TEST(ArchiveTest, EmptyStreamIsEmptyAndUndamaged)
{
    Image image("");
    EXPECT_EQ(image.archive.state(), Archive::NORMAL);
    EXPECT_FALSE(image.archive.iterate()->valid());
    EXPECT_FALSE(image.archive.openReader("x"));
    EXPECT_THROW(image.archive.iterate()->name(), IteratorException);
}

TEST(ArchiveTest, EntryRecordWireForm)
{
    Archive::Header::Entry entry("x", 664, 4160, 0);
    IncrementalBuffer bytes;
    BufferStream out(bytes);
    serializeTo(out, entry);
    const std::string expected("\1\0\0\0x"
                               "\2\0\0\0\6\0\0\0offset\4\0\0\0size"
                               "\3\0\0\0" "664\4\0\0\0" "4160",
                               5 + 4 + 10 + 8 + 7 + 8);
    EXPECT_EQ(bytesOf(bytes), expected);
}

TEST(ArchiveTest, BlockLayoutOfOneWriter)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    {
        Archive archive(stream);
        put(archive, "name", "payload");
    }
    // Header room for one entry with a 4-byte name: 60 + 12 + 4.
    const std::uint32_t dataStart = 4 + 76 + 8;
    ASSERT_EQ(bytes.size(), dataStart + 7);
    EXPECT_EQ(bytesOf(bytes).substr(0, 4), std::string("ZQ\1\0", 4));
    EXPECT_EQ(bytesOf(bytes).substr(dataStart), "payload");

    // Leader and header as stored, then the trailer with CRC and complement.
    Archive::Header header;
    header.entries.items.emplace_back("name", dataStart, 7, 0);
    header.length = dataStart + 7;
    IncrementalBuffer head;
    BufferStream out(head);
    Archive::Leader leader;
    serializeTo(out, leader);
    serializeTo(out, header);
    EXPECT_EQ(bytesOf(bytes).substr(0, head.size()), bytesOf(head));
    Crc32 crc;
    crc.reset(0xFFFFFFFF);
    crc.update(head.constData(), head.size());
    ConstBufferStream in(bytes);
    in.seek(head.size());
    Archive::Trailer trailer;
    deserializeFrom(in, trailer);
    EXPECT_EQ(trailer.check, ~crc.value());
    EXPECT_EQ(trailer.complement, crc.value());
    // Padding up to the data.
    EXPECT_EQ(bytesOf(bytes).substr(head.size() + 8, dataStart - head.size() - 8),
              std::string(dataStart - head.size() - 8, '\0'));
}

TEST(ArchiveTest, WritingRoundTrip)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    {
        Archive archive(stream);
        put(archive, "b", "first");
        put(archive, "b", " second", true);
        put(archive, "a", "alpha");
        put(archive, "gone", "x");
        put(archive, "empty", "");
        archive.remove("gone");
        archive.rename("b", "c");
        put(archive, "a", "replaced");
        EXPECT_EQ(contents(archive, "c"), "first second");
        EXPECT_EQ(archive.end(), bytes.size());
    }
    // Everything survives reopening, read-only.
    ConstBufferStream reopened(bytes);
    Archive archive(reopened);
    EXPECT_EQ(archive.state(), Archive::NORMAL);
    EXPECT_EQ(names(archive), (std::vector<std::string>{"a", "c", "empty"}));
    EXPECT_EQ(contents(archive, "a"), "replaced");
    EXPECT_EQ(contents(archive, "c"), "first second");
    EXPECT_EQ(archive.size("empty"), 0u);
    EXPECT_TRUE(archive.openReader("empty")->stream().atEnd());
    EXPECT_FALSE(archive.exists("gone"));
    EXPECT_FALSE(archive.exists("b"));
}

TEST(ArchiveTest, WriterFlushesIntoFurtherBlocks)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    Archive archive(stream);
    {
        auto writer = archive.openWriter("log");
        writer->stream().write("ab", 2);
        writer->stream().flush();
        EXPECT_EQ(contents(archive, "log"), "ab");
        writer->stream().write("cd", 2);
    }
    // The second block continues the first; the writer does not truncate itself.
    EXPECT_EQ(contents(archive, "log"), "abcd");
    ConstBufferStream in(bytes);
    Archive reopened(in);
    EXPECT_EQ(contents(reopened, "log"), "abcd");
}

TEST(ArchiveTest, HeaderOutgrowingItsRoomMovesToASecondBlock)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    const std::string part(100000, 'p'), more(100000, 'm');
    std::uint64_t secondBlock = 0;
    {
        Archive archive(stream);
        put(archive, "e", part);
        const std::uint64_t start = archive.end();
        // Offset, size and an append value of six digits each exceed the room for numbers.
        put(archive, "e", more, true);
        secondBlock = start + 4 + 61 + 12 + 8 + more.size();
        EXPECT_EQ(contents(archive, "e"), part + more);
    }
    ASSERT_LT(secondBlock, bytes.size());
    EXPECT_EQ(bytesOf(bytes).substr(secondBlock, 2), "ZQ");
    ConstBufferStream in(bytes);
    Archive reopened(in);
    EXPECT_EQ(reopened.state(), Archive::NORMAL);
    EXPECT_EQ(contents(reopened, "e"), part + more);
}

TEST(ArchiveTest, InsertCopiesIntoOneBlock)
{
    IncrementalBuffer sourceBytes;
    BufferStream sourceStream(sourceBytes);
    Archive source(sourceStream);
    put(source, "one", "1");
    put(source, "two", "22");
    put(source, "three", "333");

    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    Archive target(stream);
    put(target, "two", "kept");
    const std::uint64_t before = target.end();
    target.insert(source, false);
    // Room for "one" and "three": 2 * 60 + 12 + 8.
    EXPECT_EQ(target.end(), before + 4 + 140 + 8 + 4);
    EXPECT_EQ(contents(target, "two"), "kept");
    EXPECT_EQ(contents(target, "three"), "333");
    target.insert(source, true);
    EXPECT_EQ(contents(target, "two"), "22");
    EXPECT_EQ(contents(target, "one"), "1");
}

TEST(ArchiveTest, AppendAndReplaceRecords)
{
    const std::string one = dataBlock(record("e", "0", "3"), "abc");
    Archive::Header::Entry appended = record("e", "0", "2");
    appended.parameters.set("append", "3");
    const std::string two = dataBlock(appended, "xy");
    Image extended(one + two);
    EXPECT_EQ(contents(extended.archive, "e"), "abcxy");

    // A later record without "append" replaces the chunks (here with the "y" of the
    // second block's data); one without offset or size removes the entry.
    const std::string last = std::to_string(-std::int64_t(1));
    Image replaced(one + two + block({record("e", last, "1")}, ""));
    EXPECT_EQ(contents(replaced.archive, "e"), "y");
    Image removed(one + two + block({Archive::Header::Entry("e")}, ""));
    EXPECT_FALSE(removed.archive.exists("e"));
    EXPECT_EQ(removed.archive.state(), Archive::NORMAL);
}
