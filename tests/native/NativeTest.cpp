/*
 * Exercises the native format: a text header of "key"="value" lines closed by a NUL byte, a 32-bit
 * little-endian byte count, then the data itself. The tests cover how score rates a stream, how
 * unescape undoes escapes, and how the importer reads header and data, either together with read
 * or as readMeta followed by readData. Streams borrow their bytes from local strings, which must
 * outlive them.
 */
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/native/Importer.h"
#include "framework/stream/BufferStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZARV;
using namespace ZARV::Codecs;
using namespace ZARV::Image;
using namespace ZARV::Migration;
using namespace ZARV::Native;

namespace {

double score(const std::string& bytes)
{
    // Borrows the caller's bytes, which stay alive for the length of this call.
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    return Native::score(stream);
}

// Appends the count low byte first: 6 data bytes give 06 00 00 00. The header passed in must
// already end with its NUL.
std::string withCount(std::string header, const std::string& data)
{
    const auto n = std::uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        header.push_back(char(n >> (8 * i)));
    return header + data;
}

} // namespace

TEST(NativeTest, Score)
{
    // Built by length, because the literal "\0" would convert to an empty string.
    const std::string nul(1, '\0');
    // In the first case the marks are ""="", five of them, and shrinking each run of quotes leaves
    // "=", three. The value 0.1 is for data whose first 16384 bytes hold no NUL; one byte less of
    // text puts the NUL inside that range, and the verdict is 0.
    struct Case {
        std::string bytes;
        double expected;
    } cases[] = {
        {"\"Width\"=\"3\"\n" + nul, 1.0},
        // Quote runs shrink across line ends too: two lines leave five marks.
        {"\"a\"=\"b\"\n\"c\"=\"d\"\n" + nul, 0},
        {"\"a\"=\"b\"\n\"c\"=\"d\"\n\"e\"=\"f\"\n\"g\"=\"h\"\n" + nul, 1.0},
        {"abc" + nul + std::string(20, 'x'), 0}, // fewer than 7 bytes up to the NUL
        {"plain text" + nul, 0},                 // no quotes at all
        {"\"a\"=\"b\"=\n" + nul, 0},             // six marks
        {"\"\"\"\"a=\"\"b\"\"\"\n" + nul, 1.0},  // ten marks whose quote runs shrink to three
        {"\"a\"==\"b\"\"\n" + nul, 0},           // five marks that do not shrink to three
        {std::string(16384, 'x'), 0.1},          // no NUL in the first 16384 bytes
        {std::string(16383, 'x') + nul, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(score(c.bytes), c.expected) << c.bytes.substr(0, 40);
    // Short data without a NUL fails as the stream's read does.
    EXPECT_THROW(score("no terminator"), ZARV::StreamException);
}

TEST(NativeTest, Unescape)
{
    EXPECT_EQ(unescape("a\\'b"), "a\"b");
    // An unknown escape vanishes together with its letter, so \x leaves nothing and the result is
    // NUL, backslash, full stop.
    EXPECT_EQ(unescape("\\0\\\\\\x."), std::string("\0\\.", 3));
    EXPECT_THROW(unescape("ab\\"), UnexpectedEndException);
}

TEST(NativeTest, ReadsHeaderAndData)
{
    // Text before the key, blanks around the equals sign and text after the value are all ignored.
    const std::string header =
        "junk \"Width\" = \"2\" trailing\n\"Height\"=\"1\"\n\"Channels\"=\"3\"\n"
        "\"Type\"=\"8-bit unsigned little endian\"\n\"Format\"=\"RGBA\"\n"
        "\"Pixel alignment\"=\"0\"\n"
        "\"no\\'te\"=\"say \\'hi\\'\"\n" +
        std::string(1, '\0');
    const std::string bytes = withCount(header, "abcdef");
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);

    auto importer = importerForData(stream);
    ASSERT_TRUE(dynamic_cast<Native::Importer*>(importer.get()));
    // Detection reads from the same stream, so go back to the start before the importer reads the
    // header.
    stream.seek(0);
    importer->attach(stream);
    // Whatever the buffer starts with, read must leave exactly the six data bytes in it.
    IncrementalBuffer data(4, 4);
    ImageMetadata metadata;
    importer->read(data, metadata);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.constData()), data.size()), "abcdef");
    EXPECT_EQ(metadata.width, 2u);
    EXPECT_EQ(metadata.channels, 3u);
    EXPECT_EQ(metadata.get("no\"te"), "say \"hi\"");
    // 2 pixels of 3 one-byte channels, without padding.
    EXPECT_EQ(ImageLayout(metadata).bytesPerLine, 6u);
    EXPECT_TRUE(stream.atEnd());
}

TEST(NativeTest, SeparateReading)
{
    const std::string bytes = withCount("\"k\"=\"v\"\n" + std::string(1, '\0'), "xyz");
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    Native::Importer importer;
    IncrementalBuffer data(3, 3);
    // The qualifier matters: ZARV has a StreamException too, and both namespaces are open here.
    // This one reports that no stream is attached.
    EXPECT_THROW(importer.readMeta(*std::make_unique<Metadata>()), Migration::StreamException);
    importer.attach(stream);
    EXPECT_THROW(importer.readData(data), InsufficientMetaException);

    Metadata metadata;
    importer.readMeta(metadata);
    EXPECT_EQ(metadata.get("k"), "v");
    // One byte smaller than the data. The message names the file's count first, then the buffer's
    // size.
    IncrementalBuffer wrong(2, 2);
    try {
        importer.readData(wrong);
        FAIL();
    } catch (const UnexpectedValueException& e) {
        EXPECT_EQ(e.message(), "3 is not 2. ");
    }
    // The second attempt starts over from the header instead of going on from where the refusal
    // left the stream.
    stream.seek(0);
    importer.readMeta(metadata);
    importer.readData(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.constData()), 3), "xyz");
}

TEST(NativeTest, HostileCountFailsOnTheStream)
{
    // Promises 4294967295 bytes but holds three. The literals are separate because "abc" would
    // otherwise be read as further hex digits of the last escape.
    const std::string bytes = "\"k\"=\"v\"\n" + std::string(1, '\0') + "\xff\xff\xff\xff" + "abc";
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    Native::Importer importer;
    importer.attach(stream);
    IncrementalBuffer data;
    Metadata metadata;
    EXPECT_THROW(importer.read(data, metadata), ZARV::StreamException);
    // Below 16 MiB, so memory was claimed as data arrived and not from the count.
    EXPECT_LT(data.capacity(), 1u << 24);
}

TEST(NativeTest, TruncatedHeader)
{
    // Ends inside a value with no NUL, so the search for the end of the header runs out of data.
    const std::string bytes = "\"Width\"=\"3";
    BorrowConstBuffer buffer(bytes.data(), std::uint32_t(bytes.size()));
    ConstBufferStream stream(buffer);
    Native::Importer importer;
    importer.attach(stream);
    IncrementalBuffer data;
    Metadata metadata;
    EXPECT_THROW(importer.read(data, metadata), ZARV::StreamException);
}
