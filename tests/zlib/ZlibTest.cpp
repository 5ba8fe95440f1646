/*
 * Checks the zlib reader, writer and Adler-32 sum against the zlib library and against one short
 * stream written out by hand. Reads go through readAll, which returns the inflated bytes, or
 * readError, which turns a refusal into its message. Both work on storedAbc: altered copies of it
 * provoke refusals, and the writer has to reproduce it byte for byte. The checksum test has a
 * second reference, a slow sum reduced after each byte.
 */
#include "framework/zlib/Zlib.h"
#include "framework/core/Exception.h"
#include "framework/deflate/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "tests/deflate/DeflateTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace ZARV;
using namespace ZARV::Deflate;
using namespace ZARV::Zlib;
using namespace DeflateTest;

namespace {

// The inflater and the output are new for each call, so a refused stream leaves nothing behind for
// the next case. The result has the length the reader produced, not the expected one, and the size
// test relies on seeing that difference.
Bytes readAll(const Bytes& data, std::uint32_t expected)
{
    Inflater inflater;
    IncrementalBuffer output;
    Zlib::readZlib(inflater, BorrowConstBuffer(data.data(), std::uint32_t(data.size())), expected, output);
    return Bytes(output.constData(), output.constData() + output.size());
}

std::string readError(const Bytes& data)
{
    try {
        // 3 is the length of abc, so a size mismatch cannot be what makes an altered stream fail.
        readAll(data, 3);
    } catch (const Exception& e) {
        return e.message();
    }
    return "no exception";
}

Bytes zlibCompress(const Bytes& input, int level)
{
    // compressBound gives room for the worst case; compress2 then overwrites size with the length
    // it wrote, and the buffer is cut to that.
    uLongf size = compressBound(uLong(input.size()));
    Bytes output(size);
    EXPECT_EQ(compress2(output.data(), &size, input.data(), uLong(input.size()), level), Z_OK);
    output.resize(size);
    return output;
}

// Header 78 01, a final stored block (01), length 3 and its complement, both low byte first, the
// text, then the Adler-32 high byte first. For abc, a = 1 + 97 + 98 + 99 = 295 = 0x127 and b = 98
// + 196 + 295 = 589 = 0x24D.
const Bytes storedAbc = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0x02, 0x4D, 0x01, 0x27};

} // namespace

TEST(Zlib, ReadsAStoredBlock) { EXPECT_EQ(readAll(storedAbc, 3), bytesOf("abc")); }

TEST(Zlib, ReadsWhatZlibCompressesAtEveryLevel)
{
    const Bytes data = prose(100000);
    for (int level : {0, 1, 6, 9}) {
        EXPECT_EQ(readAll(zlibCompress(data, level), std::uint32_t(data.size())), data) << "level " << level;
    }
}

TEST(Zlib, RejectsBadHeadersAndChecksums)
{
    const std::string prefix = "zlib : ";
    auto withHeader = [](std::uint8_t cmf, std::uint8_t flg) {
        Bytes data = storedAbc;
        data[0] = cmf;
        data[1] = flg;
        return data;
    };
    Bytes badChecksum = storedAbc;
    // The block still inflates to abc; only the comparison with the sum can fail.
    badChecksum.back() ^= 1;
    Bytes withDictionary = storedAbc;
    // 0x7820 = 30752 = 31 * 992 passes the header's check, and bit 0x20 announces a dictionary,
    // whose four-byte id is inserted after the header.
    withDictionary[1] = 0x20;
    withDictionary.insert(withDictionary.begin() + 2, {0, 0, 0, 1});
    struct Case {
        const char* name;
        Bytes data;
        std::string message;
    };
    // A header is valid when its two bytes, read as a big-endian number, divide by 31. 0x7802
    // leaves 1, while 0x7918 and 0x881C leave 0, so these two reach the later checks of method 9
    // and window info 8. The last case has the reserved block type 3 right after a good header.
    const std::vector<Case> cases = {
        {"checkBits", withHeader(0x78, 0x02), prefix + "invalid zlib header"},
        {"method", withHeader(0x79, 0x18), prefix + "unexpected zlib header compression method"},
        {"window", withHeader(0x88, 0x1C), prefix + "unexpected zlib header compression info"},
        {"dictionary", withDictionary, prefix + "zlib header indicates preset dictionary"},
        {"checksum", badChecksum, prefix + "zlib checksum missmatch"},
        {"noChecksum", Bytes(storedAbc.begin(), storedAbc.end() - 2), "Attempted to read over end of buffer. "},
        {"deflateError", Bytes{0x78, 0x01, 0x07}, "deflate : Reserved block type detected. "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readError(c.data), c.message) << c.name;
    }
    // The level bits are not examined: 78 9C is zlib's default header.
    EXPECT_EQ(readAll(withHeader(0x78, 0x9C), 3), bytesOf("abc"));
}

TEST(Zlib, StopsInflatingPastTheExpectedSize)
{
    // A highly compressible stream is not inflated beyond what was expected,
    // and the short-cut result cannot pass for the expected size.
    const Bytes data(1 << 22, 0);
    // A deflate match yields at most 258 bytes, so a reader that stops soon after passing 1000
    // stays below 2000, far from the full 4 MiB.
    Bytes output = readAll(zlibCompress(data, 9), 1000);
    EXPECT_GT(output.size(), 1000u);
    EXPECT_LT(output.size(), 2000u);
}

TEST(Zlib, WritesStoredBlocksThatZlibReads)
{
    // A stored block holds at most 65535 bytes, so 70000 needs more than one; 0 covers empty
    // input.
    for (std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(70000)}) {
        Bytes input = noise(size, 5);
        IncrementalBuffer written;
        BufferStream stream(written);
        Zlib::writeZlib(BorrowConstBuffer(input.data(), std::uint32_t(input.size())), stream);
        Bytes bytes(written.constData(), written.constData() + written.size());
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0x78);
        EXPECT_EQ(bytes[1], 0x01);
        // The spare byte keeps the buffer non-empty for size 0 and lets one byte too many show up
        // as a wrong length.
        Bytes check(size + 1);
        uLongf checkSize = uLongf(check.size());
        EXPECT_EQ(uncompress(check.data(), &checkSize, bytes.data(), uLong(bytes.size())), Z_OK) << size;
        check.resize(checkSize);
        EXPECT_EQ(check, input) << size;
        EXPECT_EQ(readAll(bytes, std::uint32_t(size)), input) << size;
    }
    IncrementalBuffer written;
    BufferStream stream(written);
    Bytes abc = bytesOf("abc");
    Zlib::writeZlib(BorrowConstBuffer(abc.data(), 3), stream);
    EXPECT_EQ(Bytes(written.constData(), written.constData() + written.size()), storedAbc);
}

// The modulo after every byte: the plain form the product's must equal.
std::uint32_t simpleAdler32(const Bytes& bytes)
{
    // Starting at 1 makes the sum of no bytes 1.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b * 65536 + a;
}

TEST(Zlib, Adler32MatchesZlibAndThePlainForm)
{
    // Runs of 0xFF drive both sums highest before each modulo.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(31), std::size_t(33), std::size_t(5551),
                             std::size_t(5552), std::size_t(5553), std::size_t(11104), std::size_t(100000)}) {
        // zlib sums up to 5552 bytes before it must reduce, hence the sizes around that number and
        // its double.
        for (const Bytes& input : {noise(size, 9), Bytes(size, 0xFF)}) {
            const std::uint32_t ours = Zlib::adler32(input.data(), std::uint32_t(size));
            EXPECT_EQ(ours, simpleAdler32(input)) << size;
            // The integer as first argument selects zlib's own adler32, since the one under test
            // takes the data pointer first.
            EXPECT_EQ(ours, std::uint32_t(adler32(1, input.data(), uInt(size)))) << size;
            EXPECT_EQ(Zlib::adler32(input.data(), std::uint32_t(size), 1, true), ours) << size;
            // Continued piece by piece, as the zlib writer takes its input.
            const std::size_t first = size / 3;
            // For size 1 the first piece is empty, so its sum must be the start value, from which
            // the second piece continues.
            EXPECT_EQ(Zlib::adler32(input.data() + first, std::uint32_t(size - first),
                                    Zlib::adler32(input.data(), std::uint32_t(first))),
                      ours)
                << size;
        }
    }
}
