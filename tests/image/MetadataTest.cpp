/*
 * Checks how image metadata moves between typed fields and text, and what the layout and signal
 * classes make of it. The same facts are reached through get and set by key, through public fields
 * such as width and format, and through a serialized key-value map, and the tests expect these
 * routes to agree. ImageLayout turns metadata into byte sizes and channel order, while ImageSignal
 * lays a view over a buffer whose rows need no padding. Refused input is tested for its exception
 * and often for what must stay unchanged afterwards.
 */
#include "framework/core/Exception.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/BufferStream.h"
#include "tests/image/ImageSignal.h"

#include <gtest/gtest.h>

using namespace ZARV;
using namespace ZARV::Image;

TEST(MetadataTest, ConstructorDerivesTypeAndFormat)
{
    // The last argument counts the bits of a whole pixel, so 24 bits over 3 channels give the
    // 8-bit type. Zero channels, tried below, leave nothing to divide by and are refused.
    const ImageMetadata rgb(640, 480, 3, 24);
    EXPECT_EQ(rgb.get("Type"), "8-bit unsigned little endian");
    EXPECT_EQ(rgb.get("Format"), "RGBA");
    EXPECT_EQ(rgb.get("Width"), "640");
    EXPECT_EQ(ImageMetadata(10, 10, 1, 8).get("Format"), "INTENSITY");
    EXPECT_THROW(ImageMetadata(1, 1, 0, 8), UnexpectedValueException);
}

TEST(MetadataTest, SampleTypeText)
{
    ImageMetadata metadata;
    metadata.set("Type", "16-bit two complement big endian");
    EXPECT_EQ(metadata.type, Value(16, Value::TwoComplement, true));
    EXPECT_EQ(toText(Value(16, 0, true)), "16-bit unsigned big endian");
    EXPECT_EQ(toText(Value(1, 3, false)), "1-bit boolean little endian");
    // A basis number without a name of its own, such as 9, is written as "custom" and does not
    // throw.
    EXPECT_EQ(toText(Value(32, 9, false)), "32-bit custom little endian");
    // Text after the byte order is ignored.
    EXPECT_EQ(Value::parse("8-bit fixed point little endianness"), Value(8, Value::FixedPoint, false));

    try {
        // "signed" is not one of the known basis words, so the text as a whole fails to parse. The
        // missing bit count further down fails earlier, in the number conversion, and so raises a
        // different exception type.
        metadata.set("Type", "16-bit signed big endian");
        FAIL();
    } catch (const ParseException& e) {
        EXPECT_EQ(e.message(),
                  "String \"16-bit signed big endian\" could not be parsed into "
                  "\"class ZARV::Migration::Value\". ");
    }
    try {
        metadata.set("Type", "-bit unsigned big endian");
        FAIL();
    } catch (const Text::ConversionException& e) {
        EXPECT_EQ(e.type, "unsigned int");
    }
    // Failed sets leave the field unchanged.
    EXPECT_EQ(metadata.type, Value(16, Value::TwoComplement, true));
}

TEST(MetadataTest, FormatText)
{
    ImageMetadata metadata;
    metadata.set("Format", "BGRA");
    EXPECT_EQ(metadata.format, ImageMetadata::Format::BGRA);
    try {
        // Format names are case sensitive: "rgba" is refused and the BGRA set before it stays.
        metadata.set("Format", "rgba");
        FAIL();
    } catch (const ParseException& e) {
        EXPECT_EQ(e.target, "class ZARV::Migration::ImageMetadata::Format");
    }
    EXPECT_EQ(metadata.format, ImageMetadata::Format::BGRA);
    // Assigning the field directly skips the check that set makes, so a bad value is noticed only
    // when get has to name it.
    metadata.format = 3;
    try {
        metadata.get("Format");
        FAIL();
    } catch (const UnexpectedValueException& e) {
        EXPECT_EQ(e.message(), "3 is not image format descriptor. ");
    }
}

TEST(MetadataTest, PlainKeys)
{
    ImageMetadata metadata;
    // Typed keys exist from construction on; other keys exist only once they have been set.
    EXPECT_TRUE(metadata.has("Width"));
    EXPECT_FALSE(metadata.has("Comment"));
    try {
        metadata.get("Comment");
        FAIL();
    } catch (const NotFoundException<std::string>& e) {
        EXPECT_EQ(e.item, "Comment");
        // Searching backwards from position 0 makes this a test of the prefix alone, so the map's
        // template arguments may be spelled in any way.
        EXPECT_EQ(e.place.rfind("class std::map<", 0), 0u);
    }
    metadata.set("Comment", "a");
    metadata.set("Comment", "b");
    EXPECT_EQ(metadata.get("Comment"), "b");
    // The whole text must be a number: "12x" is not read as 12, and the height keeps its initial
    // 0.
    EXPECT_THROW(metadata.set("Height", "12x"), Text::ConversionException);
    EXPECT_EQ(metadata.height, 0u);

    std::map<std::string, std::string> all;
    metadata.entries(all);
    // Seven built-in keys and "Comment". The size is checked before the lookups below, because
    // operator[] would insert a missing key and change the count.
    EXPECT_EQ(all.size(), 8u);
    EXPECT_EQ(all["Comment"], "b");
    EXPECT_EQ(all["Pixel alignment"], "0");
}

TEST(MetadataTest, SerializesAsKeyValueMap)
{
    ImageMetadata source(5, 7, 4, 32);
    source.format = ImageMetadata::Format::BGRA;
    source.set("Comment", "hi");
    IncrementalBuffer bytes;
    BufferStream out(bytes);
    serializeTo(out, source);

    // A plain Metadata reads the same wire form, typed keys as text.
    ConstBufferStream in(bytes);
    Metadata plain;
    deserializeFrom(in, plain);
    EXPECT_EQ(plain.get("Format"), "BGRA");
    EXPECT_EQ(plain.get("Width"), "5");

    // Building from the plain map parses each text back into its typed field, while "Comment" is
    // carried over as it is.
    const ImageMetadata copy(plain);
    EXPECT_EQ(copy.width, 5u);
    EXPECT_EQ(copy.height, 7u);
    EXPECT_EQ(copy.channels, 4u);
    EXPECT_EQ(copy.type, Value(8, 0, false));
    EXPECT_EQ(copy.format, ImageMetadata::Format::BGRA);
    EXPECT_EQ(copy.get("Comment"), "hi");
}

struct LayoutCase {
    std::uint32_t channels, bits, width, pixelAlignment, lineAlignment;
    std::uint32_t bytesPerPixel, bytesPerLine;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.channels << "x" << c.bits << " bits, width " << c.width << ", alignments " << c.pixelAlignment << "/"
         << c.lineAlignment;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, Sizes)
{
    const LayoutCase& c = GetParam();
    // The case gives bits per channel, but the constructor wants bits per pixel, hence the
    // product.
    ImageMetadata metadata(c.width, 2, c.channels, c.channels * c.bits);
    metadata.pixelAlignment = c.pixelAlignment;
    metadata.lineAlignment = c.lineAlignment;
    // The typed and the text path must agree.
    Metadata plain;
    plain.assign(metadata);
    // Both are passed as base pointers, so the layout itself has to cope with typed fields and
    // with a plain map of text.
    for (const Metadata* source : std::vector<const Metadata*>{&metadata, &plain}) {
        const ImageLayout layout(*source);
        EXPECT_EQ(layout.bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(layout.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, 2u);
    }
}

// Alignments are in bits, and 0 means none. In the first case 5 pixels of 3 bytes make 15 bytes,
// and the 32-bit line alignment rounds them up to 16. In the second a 1-bit pixel is widened to 8
// bits, so 10 pixels take 10 bytes. Without that alignment the same pixel counts as 0 bytes.
INSTANTIATE_TEST_SUITE_P(MetadataTest, LayoutTest,
                         testing::Values(LayoutCase{3, 8, 5, 0, 32, 3, 16}, LayoutCase{1, 1, 10, 8, 0, 1, 10},
                                         LayoutCase{3, 8, 4, 32, 0, 4, 16}, LayoutCase{1, 16, 3, 0, 0, 2, 6},
                                         LayoutCase{1, 1, 10, 0, 0, 0, 0}, LayoutCase{4, 8, 3, 0, 64, 4, 16}));

TEST(MetadataTest, LayoutRejectsPartialBytes)
{
    ImageMetadata metadata(10, 1, 1, 1);
    // One bit rounded up to a multiple of 4 is 4 bits, still not a whole byte.
    metadata.pixelAlignment = 4;
    try {
        ImageLayout layout(metadata);
        FAIL();
    } catch (const SupportException& e) {
        EXPECT_EQ(e.message(), "No support for non-byte-aligned pixels. ");
    }
    // The pixel alignment is made valid first, so that only the line alignment can cause the next
    // refusal: 80 bits round up to 84, which is no whole number of bytes.
    metadata.pixelAlignment = 8;
    metadata.lineAlignment = 12;
    EXPECT_THROW(ImageLayout{metadata}, SupportException);
}

TEST(MetadataTest, LayoutChannelOrder)
{
    ImageMetadata metadata(1, 1, 4, 32);
    EXPECT_EQ(ImageLayout(metadata).channelOrder, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    metadata.format = ImageMetadata::Format::BGRA;
    EXPECT_EQ(ImageLayout(metadata).channelOrder, (std::vector<std::uint32_t>{2, 1, 0, 3}));
}

TEST(MetadataTest, LayoutOfHostileSizes)
{
    // Sizes that would wrap in 32 bits, and channel counts that would allocate gigabytes.
    ImageMetadata wide(0xFFFFFFFF, 1, 4, 32);
    // Four bytes for each of 0xFFFFFFFF pixels is 0x3FFFFFFFC, which 32 bits would cut to
    // 0xFFFFFFFC.
    EXPECT_THROW(ImageLayout{wide}, BoundException<std::uint64_t>);
    ImageMetadata deep(1, 1, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_THROW(ImageLayout{deep}, SupportException);
}

TEST(MetadataTest, ImageSignalView)
{
    ImageMetadata metadata(2, 2, 3, 24);
    IncrementalBuffer buffer(4, 4);
    for (std::uint32_t i = 0; i < 4; ++i)
        buffer.data()[i] = std::uint8_t(i + 1);
    const ImageSignal<unsigned char> signal(metadata, buffer);
    // Sized for the image, keeping what the buffer held.
    EXPECT_EQ(buffer.size(), 12u);
    EXPECT_EQ(signal.data(), buffer.constData());
    EXPECT_EQ(signal.dimensions(), (Tuple<3, unsigned>(3, 2, 2)));
    // Indices run channel first, then column, then row: (0, 1, 0) is 1 * 3 = 3, where the loop
    // stored 4, and (1, 1, 1) is 1 + 3 + 6 = 10.
    EXPECT_EQ(signal[signal.index(Tuple<3, unsigned>(0, 1, 0))], 4);
    EXPECT_EQ(signal[signal.index(Tuple<3, unsigned>(1, 0, 0))], 2);
    EXPECT_EQ(signal.index(Tuple<3, unsigned>(1, 1, 1)), 10u);

    // Alignments that divide the rows are harmless.
    metadata.lineAlignment = 8;
    metadata.pixelAlignment = 8;
    EXPECT_NO_THROW((ImageSignal<unsigned char>(metadata, buffer)));
}

TEST(MetadataTest, ImageSignalRefusals)
{
    IncrementalBuffer buffer;
    // Rows of 5 * 24 = 120 bits would need padding to reach 128, which the signal cannot express.
    ImageMetadata padded(5, 1, 3, 24);
    padded.lineAlignment = 32;
    try {
        ImageSignal<unsigned char> signal(padded, buffer);
        FAIL();
    } catch (const SupportException& e) {
        EXPECT_EQ(e.feature, "image signal alignment");
    }
    ImageMetadata wide(1, 1, 3, 24);
    wide.pixelAlignment = 32;
    EXPECT_THROW((ImageSignal<unsigned char>(wide, buffer)), SupportException);
    try {
        ImageSignal<unsigned char> signal(ImageMetadata(1, 1, 1, 16), buffer);
        FAIL();
    } catch (const UnexpectedValueException& e) {
        EXPECT_EQ(e.message(), "16-bit unsigned little endian is not 8-bit unsigned little endian. ");
    }
    // The buffer is still empty, so each refusal came before any resizing.
    EXPECT_EQ(buffer.size(), 0u);
}
