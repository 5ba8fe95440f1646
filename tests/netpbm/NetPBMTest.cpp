/*
 * Checks reading and writing of NetPBM pictures, mostly by comparing complete byte strings and
 * exact error messages. A file given as text goes through a buffer and a stream into an importer,
 * which fills a picture's samples and metadata; the export helper takes such samples and metadata
 * back to file text, so round trips simply chain the two. Files hold the top row first and stored
 * samples the bottom row first, which is why expected strings look swapped. The helpers build a
 * new importer or exporter for each call, so only the test that splits header and pixel reading
 * depends on the order of calls.
 */
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"
#include "framework/netpbm/Exporter.h"
#include "framework/netpbm/Importer.h"
#include "framework/stream/BufferStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ZARV;
using namespace ZARV::Codecs;
using namespace ZARV::Image;
using namespace ZARV::Migration;

namespace {

struct Picture {
    IncrementalBuffer data;
    ImageMetadata metadata;

    // Passes the size along with the pointer, because samples may be zero and a plain C string
    // would stop at the first one.
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(data.constData()), data.size()); }
};

// Reads header and pixels in one call. Exceptions pass through to the caller, which the refusal
// tests rely on. The whole string counts as the file, zero bytes included, provided the caller
// built it with an explicit length.
Picture import(const std::string& file)
{
    BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ConstBufferStream stream(buffer);
    NetPbm::Importer importer;
    importer.attach(stream);
    Picture image;
    importer.read(image.data, image.metadata);
    return image;
}

std::string exportImage(const std::string& bytes, const Metadata& metadata)
{
    BorrowConstBuffer data(bytes.data(), std::uint32_t(bytes.size()));
    IncrementalBuffer file;
    BufferStream stream(file);
    NetPbm::Exporter exporter;
    exporter.stream = &stream;
    exporter.write(data, metadata);
    return std::string(reinterpret_cast<const char*>(file.constData()), file.size());
}

// Turns an outcome into text, so a table can pair a file with its expected message. Only the
// library's own exception type is caught; something unrelated escapes and fails the test. The
// fallback text doubles as the sign of success in the tests that expect a file to be read.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return "nothing thrown";
}

} // namespace

TEST(NetPBMTest, ReadsPixelMapHeaderAndSamples)
{
    const Picture image = import("P6\n2 1\n255\nabcdef");
    EXPECT_EQ(image.metadata.get("Width"), "2");
    EXPECT_EQ(image.metadata.get("Height"), "1");
    EXPECT_EQ(image.metadata.get("Channels"), "3");
    EXPECT_EQ(image.metadata.get("Type"), "8-bit unsigned little endian");
    EXPECT_EQ(image.metadata.get("Format"), "RGBA");
    EXPECT_EQ(image.bytes(), "abcdef");
}

TEST(NetPBMTest, FileRowsAreStoredBottomUp)
{
    // Two rows of two bytes, "ab" above "cd", come back with "cd" first. In the next case a row is
    // one pixel of three bytes, so whole pixels move and their channel order stays.
    EXPECT_EQ(import("P5 2 2 255\nabcd").bytes(), "cdab");
    EXPECT_EQ(import("P6 1 3 255\nabcdefghi").bytes(), "ghidefabc");
}

TEST(NetPBMTest, CommentsAndWhitespaceBetweenTokens)
{
    // A comment line after the magic, one directly after a token, and CR/tab separators.
    const Picture image = import("P5\n# made by hand\n3#width\n\r\t2 # height follows\n255\nabcdef");
    EXPECT_EQ(image.metadata.width, 3u);
    EXPECT_EQ(image.metadata.height, 2u);
    EXPECT_EQ(image.bytes(), "defabc");
    // Exactly one byte ends the last token: a blank as first sample survives.
    EXPECT_EQ(import("P5 1 1 255\n ").bytes(), " ");
}

TEST(NetPBMTest, SixteenBitSamplesRoundTrip)
{
    const std::string file = std::string("P5\n2\n1\n65535\n") + "\x12\x34\xAB\xCD";
    const Picture image = import(file);
    EXPECT_EQ(image.metadata.get("Type"), "16-bit unsigned big endian");
    EXPECT_EQ(image.bytes(), "\x12\x34\xAB\xCD");
    // Equality holds only because the input is spelled as the exporter writes it, with each header
    // token on its own line. The samples keep their big-endian byte order both ways, so nothing is
    // swapped or scaled.
    EXPECT_EQ(exportImage(image.bytes(), image.metadata), file);

    const std::string rgb = std::string("P6\n1\n1\n65535\n") + "\x01\x02\x03\x04\x05\x06";
    const Picture colour = import(rgb);
    EXPECT_EQ(colour.metadata.get("Type"), "16-bit unsigned big endian");
    EXPECT_EQ(exportImage(colour.bytes(), colour.metadata), rgb);
}

// Plain files of every kind, comments between samples, and raw samples of
// any maxval other than 255 and 65535, scaled to the nearest 8-bit level.
TEST(NetPBMTest, PlainFilesAndScaledMaxvals)
{
    // Levels are sample * 255 / maxval, rounded: 3 of 7 is 109.3, giving 0x6D, and 333 of 1000 is
    // 84.9, giving 0x55. Plain samples with maxval 65535 are also brought down to 8 bits, unlike
    // raw ones: 32768 becomes 0x80. Strings that contain zero bytes carry an explicit length,
    // since a bare literal would be cut at the first.
    const struct {
        std::string file;
        std::string type;
        std::string bytes; // bottom row first
    } cases[] = {
        {"P1\n3 2\n010\n1#x\n 01", "1-bit unsigned little endian", std::string("\1\0\1\0\1\0", 6)},
        {"P1 4 1 0110", "1-bit unsigned little endian", std::string("\0\1\1\0", 4)},
        {"P2 2 1 15 0 15", "8-bit unsigned little endian", std::string("\x00\xFF", 2)},
        {"P2 # c\n2 1 # c\n 1000 # c\n 333 1000", "8-bit unsigned little endian", "\x55\xFF"},
        // 1 of 2 is 127.5, which rounds up.
        {"P2 1 1 2 1", "8-bit unsigned little endian", "\x80"},
        {"P2 1 1 255 200", "8-bit unsigned little endian", "\xC8"},
        {"P3 1 1 65535 65535 32768 0", "8-bit unsigned little endian", std::string("\xFF\x80\x00", 3)},
        {"P3\n2 1\n7\n7 3 0\n0\n0 7", "8-bit unsigned little endian", std::string("\xFF\x6D\x00\x00\x00\xFF", 6)},
        {"P5 2 1 15\n\x0F\x03", "8-bit unsigned little endian", "\xFF\x33"},
        {"P5 1 1 1\n\x01", "8-bit unsigned little endian", "\xFF"},
        {"P5 2 1 1000\n\x03\xE8\x01\x4D", "8-bit unsigned little endian", "\xFF\x55"},
        {std::string("P6 1 1 7\n\x07\x03\x00", 12), "8-bit unsigned little endian", std::string("\xFF\x6D\x00", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Runs the import once just for its message, so that an unexpected refusal is reported
        // with its text. ASSERT then leaves the whole test, and the later cases are not run.
        ASSERT_EQ(messageOf([&] { import(c.file); }), "nothing thrown");
        const Picture image = import(c.file);
        EXPECT_EQ(image.metadata.get("Type"), c.type);
        EXPECT_EQ(image.bytes(), c.bytes);
    }
    // A plain bitmap reads as its raw twin does.
    EXPECT_EQ(import("P1 10 1 1010010111").bytes(), import(std::string("P4 10 1\n") + "\xA5\xC0").bytes());
}

TEST(NetPBMTest, RefusesBadSamplesAndTruncatedPlainData)
{
    // The sample 99999999999 is expected to be reported as 10000000, a capped value instead of one
    // wrapped at 32 bits. The raw samples are read high byte first: 0x03 0xE9 is 1001, one above
    // its maxval. With maxval 65536 the literal ends at its first zero byte, so no samples follow,
    // and the message must still be about the maxval.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"P2 1 1 15 16", "NetPBM : sample 16 is above the maxval 15"},
        {"P5 1 1 15\n\x10", "NetPBM : sample 16 is above the maxval 15"},
        {"P5 1 1 1000\n\x03\xE9", "NetPBM : sample 1001 is above the maxval 1000"},
        {"P3 1 1 255 1 2 99999999999", "NetPBM : sample 10000000 is above the maxval 255"},
        {"P2 2 1 15 1", "NetPBM : pixel data ends before the picture's last sample"},
        {"P3 1 1 255 1 2 # the last one is missing", "NetPBM : pixel data ends before the picture's last sample"},
        {"P1 2 1 02", "NetPBM : plain bitmap holds '2' where a 0 or 1 belongs"},
        {"P2 1 1 15 -1", "NetPBM : plain sample starts with '-'"},
        {"P2 2 1 15 1x 2", "NetPBM : plain sample holds 'x'"},
        {std::string("P2 1 1 15 1\x01", 13), "NetPBM : plain sample holds byte 1"},
        {std::string("P5 1 1 0\n\0", 11), "NetPBM : maxval 0 is not from 1 to 65535"},
        {"P5 1 1 65536\n\0\0", "NetPBM : maxval 65536 is not from 1 to 65535"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf([&] { import(c.file); }), c.message) << c.file;
}

TEST(NetPBMTest, BitmapTakesOneBytePerPixelAndRoundTrips)
{
    // Width 10: two bytes per file row, the second with two pixel bits on top.
    const std::string file = std::string("P4\n10\n2\n") + "\xA5\xC0" + "\x01\x40";
    const Picture image = import(file);
    EXPECT_EQ(image.metadata.get("Type"), "1-bit unsigned little endian");
    // One bit of each byte carries the pixel; the alignment of 8 records that pixels are not
    // packed. The exporter needs it, as the refusal tests show.
    EXPECT_EQ(image.metadata.get("Pixel alignment"), "8");
    EXPECT_EQ(image.metadata.get("Format"), "INTENSITY");
    // The highest bit is the leftmost pixel: 0xA5 0xC0 is 10100101 11, followed by six padding
    // bits. Those are zero in both file rows, so the export can reproduce the file exactly.
    const std::string bottom("\0\0\0\0\0\0\0\1\0\1", 10), top("\1\0\1\0\0\1\0\1\1\1", 10);
    EXPECT_EQ(image.bytes(), bottom + top);
    EXPECT_EQ(exportImage(image.bytes(), image.metadata), file);
}

TEST(NetPBMTest, ReadMetaThenReadData)
{
    const std::string file = "P5 2 2 255\nabcd";
    BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ConstBufferStream stream(buffer);
    NetPbm::Importer importer;
    importer.attach(stream);
    IncrementalBuffer data(0, 4);
    // Pixels cannot be read before the header, even when the buffer has exactly the 2 * 2 bytes
    // needed.
    EXPECT_THROW(importer.readData(data), InsufficientMetaException);
    Metadata metadata;
    importer.readMeta(metadata);
    EXPECT_EQ(metadata.get("Width"), "2");
    EXPECT_EQ(metadata.get("Type"), "8-bit unsigned little endian");
    IncrementalBuffer small(0, 3);
    // One byte too few is refused without using up the header: the next call, with the larger
    // buffer, still succeeds.
    EXPECT_THROW(importer.readData(small), SpaceException<std::uint32_t>);
    importer.readData(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.constData()), 4), "cdab");
    // The header is used up with its pixels.
    EXPECT_THROW(importer.readData(data), InsufficientMetaException);
}

TEST(NetPBMTest, RefusedHeaders)
{
    // "P61" fails because the magic number must be followed by whitespace. P8 and P0 are well
    // formed but name no supported kind, so they get a different message from the "Px" below,
    // whose kind is not a digit at all.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"Q6\n1 1 255\nabc", "NetPBM : Data is not recognized as NetPBM."},
        {"P61 1 255\nabc", "NetPBM : Expected NetPBM magic number to end with whitespace."},
        {"P8\n1 1\n", "No support for PGM type P8. "},
        {"P0\n1 1\n", "No support for PGM type P0. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf([&] { import(c.file); }), c.message) << c.file;
    EXPECT_THROW(import("Px\n1 1 255\n"), Text::ConversionException);
    EXPECT_THROW(import("P5\n1 x 255\n"), Text::ConversionException);
    // The data ends where the maxval should stand, so the failure comes from the stream and not
    // from number conversion.
    EXPECT_THROW(import("P5\n1 1"), ZARV::StreamException);
}

namespace {

std::string pam(const std::string& fields, const std::string& samples)
{
    return "P7\n" + fields + "ENDHDR\n" + samples;
}

} // namespace

// Every tuple type, maxvals raw and scaled, comments and blank lines.
TEST(NetPBMTest, ReadsPamOfEveryTupleType)
{
    // The format is INTENSITY for one or two channels and RGBA for three or four, so it does not
    // reveal alpha and the channel count is checked separately. Maxval 1 is stretched to 0 and
    // 0xFF at 8 bits, whereas P1 and P4 stay 1-bit. Maxval 65535 keeps its 16-bit samples, and
    // maxval 15 multiplies by 17, so 5 becomes 0x55.
    const struct {
        std::string file;
        std::string type;
        std::string format;
        std::uint32_t channels;
        std::string bytes; // bottom row first
    } cases[] = {
        // 0 is black in a PAM, unlike in a PBM.
        {pam("WIDTH 2\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n", std::string("\0\1\1\1", 4)),
         "8-bit unsigned little endian", "INTENSITY", 1, std::string("\xFF\xFF\0\xFF", 4)},
        {pam("WIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\n", std::string("\1\0", 2)),
         "8-bit unsigned little endian", "INTENSITY", 2, std::string("\xFF\0", 2)},
        {pam("# by hand\n\nTUPLTYPE GRAYSCALE\n  MAXVAL\t255 \nDEPTH 1\nHEIGHT 2\r\nWIDTH 1\n", "ab"),
         "8-bit unsigned little endian", "INTENSITY", 1, "ba"},
        {pam("WIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 1000\nTUPLTYPE GRAYSCALE_ALPHA\n", "\x01\x4D\x03\xE8"),
         "8-bit unsigned little endian", "INTENSITY", 2, "\x55\xFF"},
        {pam("WIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\n", "\x01\x02\x03\x04\x05\x06"),
         "16-bit unsigned big endian", "RGBA", 3, "\x01\x02\x03\x04\x05\x06"},
        {pam("WIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 15\nTUPLTYPE RGB_ALPHA\n",
             std::string("\x0F\x00\x05\x0F\x01\x02\x03\x00", 8)),
         "8-bit unsigned little endian", "RGBA", 4, std::string("\xFF\x00\x55\xFF\x11\x22\x33\x00", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(messageOf([&] { import(c.file); }), "nothing thrown");
        const Picture image = import(c.file);
        EXPECT_EQ(image.metadata.get("Type"), c.type);
        EXPECT_EQ(image.metadata.get("Format"), c.format);
        EXPECT_EQ(image.metadata.channels, c.channels);
        EXPECT_EQ(image.bytes(), c.bytes);
    }
}

TEST(NetPBMTest, RefusesPamHeadersThatBreakTheFormat)
{
    const std::string size = "WIDTH 1\nHEIGHT 1\n";
    const std::string grey = "DEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n";
    // Many of these cases have no samples, so the refusal has to come from the header. An escape
    // byte in an unknown keyword must appear in the message as the printable text \x1b, and the
    // value after a keyword is not repeated. The run of 2000 letters has no newline, so the length
    // limit must apply before a line end is found.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {pam("HEIGHT 1\n" + grey, "a"), "NetPBM : PAM header lacks WIDTH"},
        {pam("WIDTH 1\n" + grey, "a"), "NetPBM : PAM header lacks HEIGHT"},
        {pam(size + "MAXVAL 255\nTUPLTYPE GRAYSCALE\n", "a"), "NetPBM : PAM header lacks DEPTH"},
        {pam(size + "DEPTH 1\nTUPLTYPE GRAYSCALE\n", "a"), "NetPBM : PAM header lacks MAXVAL"},
        {pam(size + "DEPTH 1\nMAXVAL 255\n", "a"), "NetPBM : PAM header lacks TUPLTYPE"},
        {pam(size + grey + "WIDTH 1\n", "a"), "NetPBM : PAM header gives WIDTH twice, on lines 2 and 7"},
        {pam(size + grey + "TUPLTYPE RGB\n", "a"), "NetPBM : PAM header gives TUPLTYPE twice, on lines 6 and 7"},
        {pam("WIDTH 0\nHEIGHT 1\n" + grey, ""), "NetPBM : PAM WIDTH 0 is not from 1 to 268435456"},
        {pam("WIDTH 1\nHEIGHT 99999999999\n" + grey, ""), "NetPBM : PAM HEIGHT 99999999999 is not from 1 to 268435456"},
        {pam("WIDTH -1\nHEIGHT 1\n" + grey, ""), "NetPBM : PAM WIDTH \"-1\" is no whole number"},
        {pam("WIDTH 1 2\nHEIGHT 1\n" + grey, ""), "NetPBM : PAM WIDTH \"1 2\" is no whole number"},
        {pam(size + "DEPTH 5\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n", ""), "NetPBM : PAM DEPTH 5 is not from 1 to 4"},
        {pam(size + "DEPTH 1\nMAXVAL 0\nTUPLTYPE GRAYSCALE\n", ""), "NetPBM : PAM MAXVAL 0 is not from 1 to 65535"},
        {pam(size + "DEPTH 1\nMAXVAL 65536\nTUPLTYPE GRAYSCALE\n", ""),
         "NetPBM : PAM MAXVAL 65536 is not from 1 to 65535"},
        {pam(size + "DEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n", "abc"),
         "NetPBM : PAM DEPTH 3 does not match TUPLTYPE GRAYSCALE, which has 1 channel"},
        {pam(size + "DEPTH 3\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n", "abc"),
         "NetPBM : PAM DEPTH 3 does not match TUPLTYPE RGB_ALPHA, which has 4 channels"},
        {pam(size + "DEPTH 1\nMAXVAL 255\nTUPLTYPE BLACKANDWHITE\n", "a"),
         "NetPBM : PAM MAXVAL 255 for TUPLTYPE BLACKANDWHITE, which has 1"},
        {pam(size + "DEPTH 1\nMAXVAL 255\nTUPLTYPE CMYK\n", "a"), "No support for NetPBM PAM of TUPLTYPE \"CMYK\". "},
        {pam(size + grey + "COLOUR \x1b[31m\n", "a"),
         "NetPBM : PAM header line 7 holds the unknown keyword \"COLOUR\""},
        {pam(size + grey + "\x1b[2J 1\n", "a"), "NetPBM : PAM header line 7 holds the unknown keyword \"\\x1b[2J\""},
        {"P7\n" + size + grey, "NetPBM : PAM header ends before ENDHDR"},
        {"P7\n" + std::string(2000, 'W'), "NetPBM : PAM header line 2 is longer than 1024 bytes"},
        {pam(size + "DEPTH 1\nMAXVAL 15\nTUPLTYPE GRAYSCALE\n", "\x10"), "NetPBM : sample 16 is above the maxval 15"},
        {pam("WIDTH 2\nHEIGHT 2\n" + grey, "abc"), "Attempted to read over end of buffer. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf([&] { import(c.file); }), c.message) << c.file;
    // Each side is within the range allowed for one field, but 16385 * 16384 is 16384 pixels more
    // than 268435456, the largest picture accepted. It therefore fails with the picture size
    // exception, not with a message about WIDTH or HEIGHT.
    EXPECT_THROW(import(pam("WIDTH 16385\nHEIGHT 16384\n" + grey, "")), Image::PictureSizeException);
}

TEST(NetPBMTest, HostileSizesFailWithoutOverrun)
{
    // Truncated pixels fail in the stream's read.
    EXPECT_THROW(import("P6 2 2 255\nabcdefghi"), ZARV::StreamException);
    // A header that promises the largest picture allowed with no data behind
    // it fails on the first row instead of claiming the memory.
    EXPECT_THROW(import("P5 16384 16384 65535\nab"), ZARV::StreamException);
    // Larger pictures are refused from the header.
    EXPECT_THROW(import("P6 100000 100000 255\n"), Image::PictureSizeException);
    // One column beyond the 16384 by 16384 picture above, which gets past the header and fails
    // only for lack of data. Together they pin the limit from both sides.
    EXPECT_THROW(import("P6 16385 16384 255\n"), Image::PictureSizeException);
    // Empty pictures are fine.
    EXPECT_EQ(import("P6 0 5 255\n").data.size(), 0u);
    // A zero side is accepted here, with no samples to read, although a PAM header with WIDTH 0 is
    // refused.
    EXPECT_EQ(import("P4 7 0\n").data.size(), 0u);
}

TEST(NetPBMTest, WritesPixelMap)
{
    // Two rows of two 3-byte pixels, bottom row first. The export starts with the second half,
    // "ghijkl", since that is the top row.
    const std::string samples = "abcdefghijkl";
    EXPECT_EQ(exportImage(samples, ImageMetadata(2, 2, 3, 24)), "P6\n2\n2\n255\nghijklabcdef");
    EXPECT_EQ(exportImage("ab", ImageMetadata(1, 2, 1, 8)), "P5\n1\n2\n255\nba");
    // Channels are taken through the layout's channel order.
    ImageMetadata bgr(1, 1, 3, 24);
    // Only the format changes here, not the bytes: the stored order is blue, green, red, and the
    // file must receive red first.
    bgr.format = ImageMetadata::Format::BGRA;
    EXPECT_EQ(exportImage("bgr", bgr), "P6\n1\n1\n255\nrgb");
}

TEST(NetPBMTest, WritesBitmapRows)
{
    ImageMetadata bits(10, 1, 1, 1);
    bits.pixelAlignment = 8;
    // A nonzero byte sets its bit, so 7 counts the same as 1. The first eight pixels pack to
    // 10000000, or 0x80; the last two give 11 and six zero padding bits, or 0xC0.
    const std::string pixels("\1\0\0\0\0\0\0\0\7\1", 10);
    EXPECT_EQ(exportImage(pixels, bits), std::string("P4\n10\n1\n") + "\x80\xC0");
}

TEST(NetPBMTest, WriteRefusals)
{
    EXPECT_EQ(messageOf([] { exportImage(std::string(8, 'x'), ImageMetadata(1, 1, 1, 32)); }),
              "NetPBM : NetPBM does not allow more than 16 bits per pixel component. ");
    // The fourth argument is bits per whole pixel, so 8 * channels keeps each component at 8 bits
    // and the refusal is due to the channel count alone. PAM can be read but not written.
    for (std::uint32_t channels : {2u, 4u})
        EXPECT_EQ(messageOf([&] { exportImage(std::string(8, 'x'), ImageMetadata(1, 1, channels, 8 * channels)); }),
                  "No support for NetPBM PAM. ");
    // A buffer shorter than its metadata says is never read past its end.
    EXPECT_THROW(exportImage("abcde", ImageMetadata(2, 1, 3, 24)), SpaceException<std::uint64_t>);
    // Packed 1-bit pixels without an alignment have no byte of their own.
    EXPECT_THROW(exportImage("a", ImageMetadata(8, 1, 1, 1)), SupportException);
}

TEST(NetPBMTest, SelectedByExtensionOnly)
{
    // A dynamic_cast of a null pointer gives null, so a name that selects nothing fails the check
    // just as a wrong type does. The upper-case ending shows that letter case does not matter.
    for (const char* name : {"a.pbm", "a.PGM", "a.ppm", "a.pam", "a.pnm"}) {
        EXPECT_TRUE(dynamic_cast<NetPbm::Importer*>(importerForName(name).get())) << name;
        EXPECT_TRUE(dynamic_cast<NetPbm::Exporter*>(exporterForName(name).get())) << name;
    }
}
