/*
 * Drives Archive over in-memory streams, both by writing entries and reading them back and by
 * feeding it blocks assembled by hand. A block is a leader, a header with entry records and a
 * length, a trailer with a CRC over the two, and then the data. Writing goes through a writer
 * object whose destruction commits the block, so the tests use scopes to decide when bytes are
 * complete. Reading back uses the same archive or a second one opened on the same bytes. The
 * hand-made blocks are then cut, altered or given extreme numbers to pin down the state an archive
 * reports and what stays readable.
 */
#include "framework/stream/Archive.h"
#include "framework/core/Exception.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/Crc32.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using namespace ZARV;

namespace {

// Reads the size the archive reports and then requires the stream to be at its end, so a size that
// disagrees with the stored chunks shows up. The reader is released on return; while it lived,
// another openReader would throw.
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

// The writer dies at the closing brace, and that commits the entry. Callers can therefore look at
// the archive or its bytes right after the call.
void put(Archive& archive, const std::string& name, const std::string& text, bool append = false)
{
    auto writer = append ? archive.openAppender(name) : archive.openWriter(name);
    writer->stream().write(text.data(), text.size());
}

// The result follows the archive's iteration order, which is by name and not by time of writing.
std::vector<std::string> names(Archive& archive)
{
    std::vector<std::string> result;
    for (auto entry = archive.iterate(); entry->valid(); entry->next())
        result.push_back(entry->name());
    return result;
}

// The explicit length keeps the zero bytes that length fields and padding contain.
std::string bytesOf(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.constData()), buffer.size());
}

// A read-only archive over a copy of bytes.
struct Image {
    // The parameter hides the member of the same name, and it is moved from first; this->bytes
    // makes the buffer point at the member that lives on.
    explicit Image(std::string bytes)
        : bytes(std::move(bytes)), buffer(this->bytes.data(), std::uint32_t(this->bytes.size())), stream(buffer),
          archive(stream)
    {
    }
    // Declaration order is initialisation order here: the buffer borrows the string, the stream
    // reads the buffer and the archive reads the stream. Moving a member ahead of the one it uses
    // would hand it an unconstructed object.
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
    // The first pass only measures. The length covers leader, header, the trailer's 8 bytes and
    // the data, and as a fixed-width field it takes the same room when the second pass stores the
    // real value.
    header.length = head.size() + 8 + data.size();
    // The stream has to be rewound as well as the buffer emptied, or the second pass would start
    // at the position where the first one stopped.
    head.setSize(0);
    out.seek(0);
    serializeTo(out, leader);
    serializeTo(out, header);
    // The sum is taken before the trailer is appended, as it covers leader and header only. The
    // trailer holds the inverted value and the plain one, so each can be checked against the
    // other.
    Crc32 crc;
    crc.reset(0xFFFFFFFF);
    crc.update(head.constData(), head.size());
    Archive::Trailer trailer;
    trailer.check = ~crc.value();
    trailer.complement = crc.value();
    serializeTo(out, trailer);
    return bytesOf(head) + data;
}

// Offset and size are passed as text, the form they have in the file, so that tests can also store
// negative numbers or text that is no number.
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
    // The offset is part of the header whose size it depends on, so this repeats until it agrees.
    // For entry "e" with size "3", offset "0" gives a data start of 61; storing "61" adds a digit
    // and moves it to 62; with "62" the size stays and the block is returned.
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
    // A missing name gives an empty reader here, whereas size() throws for one.
    EXPECT_FALSE(image.archive.openReader("x"));
    EXPECT_THROW(image.archive.iterate()->name(), IteratorException);
}

TEST(ArchiveTest, EntryRecordWireForm)
{
    Archive::Header::Entry entry("x", 664, 4160, 0);
    IncrementalBuffer bytes;
    BufferStream out(bytes);
    serializeTo(out, entry);
    // Keys come first, then the values in the same order, under a single count of 2; an append
    // value of 0 is not stored. The literal is split before the digits because "\0664" would be
    // read as one octal escape and a 4. The length is given because of the embedded zeros.
    const std::string expected(
        "\1\0\0\0x"
        "\2\0\0\0\6\0\0\0offset\4\0\0\0size"
        "\3\0\0\0"
        "664\4\0\0\0"
        "4160",
        5 + 4 + 10 + 8 + 7 + 8);
    EXPECT_EQ(bytesOf(bytes), expected);
}

TEST(ArchiveTest, BlockLayoutOfOneWriter)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    {
        // The archive and its writer are gone before the bytes are examined.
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
    // Offsets count from the start of the block; here that is also the start of the stream.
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
    // The trailer follows the header as actually stored, at byte 57, not at the end of the
    // reserved room. It ends at 65, which leaves 23 zero bytes before the data at 88.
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
        // A second openWriter on an existing name replaces its content; only openAppender adds to
        // it.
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
        // The flush commits a block while the writer stays open, which makes "ab" readable before
        // the entry is finished.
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
        // Taken between the two writes, since the position of the second block is worked out from
        // where the appended block begins.
        const std::uint64_t start = archive.end();
        // Offset, size and an append value of six digits each exceed the room for numbers.
        put(archive, "e", more, true);
        // The header room was set aside before the record's final length was known. An append
        // value costs 14 bytes for its key and length fields, leaving 12 of the 60 for digits,
        // while 85, 100000 and 100000 need 14. The data is not moved; the block describing it goes
        // behind it.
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
    // Without overwriting, "two" is skipped because the target has it, so only "one" and "three"
    // take up header room and data.
    target.insert(source, false);
    // Room for "one" and "three": 2 * 60 + 12 + 8.
    EXPECT_EQ(target.end(), before + 4 + 140 + 8 + 4);
    EXPECT_EQ(contents(target, "two"), "kept");
    EXPECT_EQ(contents(target, "three"), "333");
    // With overwriting, the source's "two" wins over the target's.
    target.insert(source, true);
    EXPECT_EQ(contents(target, "two"), "22");
    EXPECT_EQ(contents(target, "one"), "1");
}

TEST(ArchiveTest, AppendAndReplaceRecords)
{
    const std::string one = dataBlock(record("e", "0", "3"), "abc");
    Archive::Header::Entry appended = record("e", "0", "2");
    // The append value is the position in the entry where the new chunk begins, here the 3 bytes
    // of "abc".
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

namespace {

// Two blocks written by the archive itself: "first" then "second".
std::string twoBlocks(std::uint64_t& secondStart)
{
    IncrementalBuffer bytes;
    BufferStream stream(bytes);
    Archive archive(stream);
    put(archive, "first", "1111");
    // The second block starts where the first one ends: 4 + 77 + 8 + 4 = 93.
    secondStart = archive.end();
    put(archive, "second", "2222");
    return bytesOf(bytes);
}

} // namespace

TEST(ArchiveTest, TruncationAtEachRecord)
{
    std::uint64_t second = 0;
    const std::string bytes = twoBlocks(second);
    // Header of the second block: count, then the record of "second" (4 + 6 + 36 + digits), then the length.
    Archive::Header header;
    header.entries.items.emplace_back("second", 4 + 78 + 8, 4, 0);
    IncrementalBuffer headBytes;
    BufferStream head(headBytes);
    serializeTo(head, header);
    // The header is serialized to find its stored size, which is smaller than its reserved room;
    // cuts have to be placed relative to the former.
    const std::uint64_t headerEnd = second + 4 + headBytes.size();
    struct Case {
        std::uint64_t size;
        std::uint32_t state;
    } cases[] = {
        {second + 3, Archive::INCOMPLETE_LEADER},
        {second + 4, Archive::INCOMPLETE_HEADER},
        {headerEnd - 1, Archive::INCOMPLETE_HEADER},
        {headerEnd + 7, Archive::INCOMPLETE_TRAILER},
        // The trailer is whole but the data is cut: the next leader lies beyond the end.
        {bytes.size() - 1, Archive::INCOMPLETE_LEADER},
        {bytes.size(), Archive::NORMAL},
    };
    for (const Case& c : cases) {
        Image image(bytes.substr(0, c.size));
        EXPECT_EQ(image.archive.state(), c.state) << c.size;
        // Entries of the blocks before the damage stay readable.
        EXPECT_EQ(contents(image.archive, "first"), "1111");
        // A block's records count as soon as its trailer is complete, even if its data is cut
        // short. That is why "second" exists in the case that lacks one byte.
        EXPECT_EQ(image.archive.exists("second"), c.size >= headerEnd + 8) << c.size;
    }
}

TEST(ArchiveTest, DamagedRecords)
{
    std::uint64_t second = 0;
    const std::string bytes = twoBlocks(second);
    // Skips the leader, the entry count and the length of the name, 4 bytes each. The assertion
    // below guards this position against layout changes.
    const std::uint64_t nameByte = second + 4 + 4 + 4; // first byte of "second" in the header
    const std::uint64_t trailer = second + 4 + 4 + 4 + 6 + 2 + 10 + 8 + 4 + 2 + 4 + 1 + 8;
    ASSERT_EQ(bytes.substr(nameByte, 6), "second");
    struct Case {
        std::uint64_t position;
        char value;
        std::uint32_t state;
    } cases[] = {
        {second, 'X', Archive::INVALID_LEADER},
        {second + 1, 'X', Archive::INVALID_LEADER},
        {second + 2, 2, Archive::FUTURE_LEADER},
        {second + 3, 1, Archive::INVALID_LEADER},
        {nameByte, 'S', Archive::CRC_MISSMATCH},
        {trailer + 4, 0, Archive::INVALID_TRAILER},
        // Data is not checksummed.
        {bytes.size() - 1, '9', Archive::NORMAL},
    };
    for (const Case& c : cases) {
        // Each case alters a fresh copy, so one damage cannot hide another.
        std::string damaged = bytes;
        damaged[c.position] = c.value;
        Image image(damaged);
        EXPECT_EQ(image.archive.state(), c.state) << c.position;
        EXPECT_EQ(contents(image.archive, "first"), "1111");
    }
    // Just the 4 bytes of a leader: the version is judged before a header is looked for, otherwise
    // this would count as an incomplete header.
    std::string future = bytes.substr(0, 4);
    future[2] = 2;
    Image image(future);
    EXPECT_EQ(image.archive.state(), Archive::FUTURE_LEADER);
    EXPECT_FALSE(image.archive.iterate()->valid());
}

TEST(ArchiveTest, VersionZeroBlocks)
{
    const std::string bytes = block({record("e", "0", "0")}, "", 0);
    Image image(bytes);
    EXPECT_EQ(image.archive.state(), Archive::NORMAL);
    EXPECT_TRUE(image.archive.exists("e"));
    EXPECT_EQ(image.archive.end(), bytes.size());
}

TEST(ArchiveTest, ReaderRules)
{
    Image image(dataBlock(record("e", "0", "3"), "abc"));
    {
        // The scope keeps this reader alive through both refusals and releases it before the entry
        // is read again.
        auto reader = image.archive.openReader("e");
        try {
            image.archive.openReader("e");
            FAIL();
        } catch (const AccessException& e) {
            EXPECT_EQ(e.message(), "Failed to access read access because archive is already being read. ");
        }
        char bytes[4];
        try {
            // One byte more than the entry holds: the read throws instead of delivering a short
            // result.
            reader->stream().read(bytes, 4);
            FAIL();
        } catch (const StreamException& e) {
            EXPECT_EQ(e.message(), "Attempted to read over end of stream. ");
        }
    }
    // Released with its reader.
    EXPECT_EQ(contents(image.archive, "e"), "abc");
    try {
        image.archive.size("missing");
        FAIL();
    } catch (const NotFoundException<std::string>& e) {
        EXPECT_EQ(e.item, "missing");
        EXPECT_NE(e.place.find("struct ZARV::Archive::IndexEntry"), std::string::npos);
    }
}

TEST(ArchiveTest, WritingRefusals)
{
    std::uint64_t second = 0;
    const std::string bytes = twoBlocks(second);
    Image readOnly(bytes);
    IncrementalBuffer otherBytes;
    BufferStream otherStream(otherBytes);
    Archive other(otherStream);
    // The same operations meet three archives that must refuse for different reasons. Removing,
    // renaming and appending use "first", which exists in each of them, so a refusal cannot stem
    // from a missing name.
    const std::vector<std::function<void(Archive&)>> operations = {
        [](Archive& a) { a.openWriter("x"); },      [](Archive& a) { a.openAppender("first"); },
        [](Archive& a) { a.remove("first"); },      [](Archive& a) { a.rename("first", "x"); },
        [&](Archive& a) { a.insert(other, true); },
    };
    for (const auto& operation : operations) {
        try {
            operation(readOnly.archive);
            FAIL();
        } catch (const AccessException& e) {
            EXPECT_EQ(e.message(), "Failed to access archive because it is read-only. ");
        }
    }

    IncrementalBuffer damagedBytes;
    // One byte short over a writable stream, so the refusal comes from the damage and not from
    // lack of write access.
    damagedBytes.assign(bytes.data(), std::uint32_t(bytes.size() - 1));
    BufferStream damagedStream(damagedBytes);
    Archive damaged(damagedStream);
    for (const auto& operation : operations) {
        try {
            operation(damaged);
            FAIL();
        } catch (const ArchiveImpairedException& e) {
            EXPECT_EQ(e.state, Archive::INCOMPLETE_LEADER);
        }
    }

    IncrementalBuffer writableBytes;
    writableBytes.assign(bytes.data(), std::uint32_t(bytes.size()));
    BufferStream writableStream(writableBytes);
    Archive archive(writableStream);
    // These need an archive free for writing, so they come before the writer below is opened.
    EXPECT_THROW(archive.remove("missing"), NotFoundException<std::string>);
    EXPECT_THROW(archive.rename("missing", "x"), NotFoundException<std::string>);
    // Held until the end of the test; letting it go would free the archive and the operations
    // would succeed.
    auto writer = archive.openWriter("x");
    for (const auto& operation : operations) {
        try {
            operation(archive);
            FAIL();
        } catch (const AccessException& e) {
            EXPECT_EQ(e.message(), "Failed to access write access because archive is already being written. ");
        }
    }
}

namespace {

// Fails every write once broken, like a full disk.
class FailingStream : public RandomReadWriteStream {
public:
    explicit FailingStream(IncrementalBuffer& bytes) : inner(bytes) {}
    void read(void* destination, std::uint64_t count) override { inner.read(destination, count); }
    bool atEnd() override { return inner.atEnd(); }
    // Throws before anything reaches the inner stream, so a failed write leaves the bytes as they
    // were. Reading and seeking go on working.
    void write(const void* source, std::uint64_t count) override
    {
        if (broken)
            throw StreamException("disk full");
        inner.write(source, count);
    }
    void seek(std::uint64_t position) override { inner.seek(position); }
    std::uint64_t tell() override { return inner.tell(); }
    std::uint64_t size() override { return inner.size(); }

    bool broken = false;

private:
    BufferStream inner;
};

} // namespace

TEST(ArchiveTest, FailedCommitImpairsTheArchive)
{
    IncrementalBuffer bytes;
    FailingStream stream(bytes);
    Archive archive(stream);
    {
        auto writer = archive.openWriter("e");
        writer->stream().write("0123456789", 10);
        // Set before the scope closes, so the commit made by the writer's destruction is what
        // fails. The error does not leave the scope; the archive keeps it.
        stream.broken = true;
    }
    // With the stream working again, the refusal below can only come from what the archive
    // remembers.
    stream.broken = false;
    try {
        archive.openWriter("f");
        FAIL();
    } catch (const ArchiveImpairedException& e) {
        // The state describes the records found when reading and stays normal; the cause of the
        // impairment is carried in previous.
        EXPECT_EQ(e.state, Archive::NORMAL);
        ASSERT_TRUE(e.previous);
        EXPECT_EQ(e.previous->message(), "disk full");
    }
}

TEST(ArchiveTest, HostileRecords)
{
    // Numbers that do not convert.
    EXPECT_THROW(Image(block({record("e", "x1", "1")}, "")), Text::ConversionException);
    // A trailing space is enough to refuse a number; the whole text has to convert.
    EXPECT_THROW(Image(block({record("e", "0", "1 ")}, "")), Text::ConversionException);
    Archive::Header::Entry badAppend = record("e", "0", "0");
    badAppend.parameters.set("append", "many");
    try {
        Image image(block({badAppend}, ""));
        FAIL();
    } catch (const Text::ConversionException& e) {
        EXPECT_EQ(e.type, "unsigned __int64");
    }

    // Chunks outside the stream fail when read, not with a wild read.
    Image outside(block(
        {record("far", "1000000", "10"), record("before", "-1000", "10"), record("huge", "0", "18446744073709551615")},
        ""));
    // Opening does not check chunk ranges against the stream, so such records do not count as
    // damage.
    EXPECT_EQ(outside.archive.state(), Archive::NORMAL);
    for (const char* name : {"far", "before", "huge"}) {
        auto reader = outside.archive.openReader(name);
        // One byte more than the whole stream. The entry "huge" claims nearly 2^64 bytes from
        // offset 0, so only running past the real end can stop that read.
        std::vector<char> bytes(outside.bytes.size() + 1);
        EXPECT_THROW(reader->stream().read(bytes.data(), bytes.size()), StreamException) << name;
    }
    // The reported size is capped at the largest 32-bit value instead of being cut to its low
    // bits.
    EXPECT_EQ(outside.archive.size("huge"), 0xFFFFFFFFu);

    // Absurd counts run out of stream.
    std::string counts = block({record("e", "0", "0")}, "");
    // Bytes 4 to 7, right behind the leader, are the entry count. The CRC is left stale, as the
    // header runs out of bytes before it is compared.
    counts[4] = counts[5] = counts[6] = counts[7] = '\xff';
    Image manyEntries(counts);
    EXPECT_EQ(manyEntries.archive.state(), Archive::INCOMPLETE_HEADER);
    std::string longName = block({record("e", "0", "0")}, "");
    // The length of the first name follows the count at bytes 8 to 11.
    longName[8] = longName[9] = longName[10] = longName[11] = '\xff';
    Image named(longName);
    EXPECT_EQ(named.archive.state(), Archive::INCOMPLETE_HEADER);

    // A block length that wraps around does not loop back.
    IncrementalBuffer lengthBytes;
    BufferStream lengthStream(lengthBytes);
    Archive::Leader leader;
    Archive::Header header;
    // This is 2^64 - 6, which acts like a step back by 6 bytes in wrapping arithmetic.
    header.length = ~std::uint64_t(0) - 5;
    serializeTo(lengthStream, leader);
    serializeTo(lengthStream, header);
    Crc32 crc;
    crc.reset(0xFFFFFFFF);
    crc.update(lengthBytes.constData(), lengthBytes.size());
    Archive::Trailer trailer;
    // The trailer has to match, otherwise the block would be refused for its CRC and the length
    // never used.
    trailer.check = ~crc.value();
    trailer.complement = crc.value();
    serializeTo(lengthStream, trailer);
    // The second copy puts a proper leader right behind the first block, yet the claimed end lies
    // far past both, so the result is the same as for data that is cut off.
    Image wrapped(bytesOf(lengthBytes) + bytesOf(lengthBytes));
    EXPECT_EQ(wrapped.archive.state(), Archive::INCOMPLETE_LEADER);
}
