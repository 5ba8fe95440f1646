// The EXIF orientation: the parser on hostile blocks, and the importers that
// hand it on as metadata.

#include "tests/jpeg/JPEGOracle.h"
#include "tests/png/PNGTestSupport.h"

#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// One directory entry, 12 bytes once tiff() has written it: tag and type in 2 bytes each, count
// and value in 4 each. The value is a plain number here; its type decides which bytes of the field
// it fills.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// A TIFF header and IFD0 with the entries, then the next-IFD offset 0.
// Values are stored left-justified in the value field, as a SHORT is.
Bytes tiff(bool bigEndian, const std::vector<Entry>& entries, std::uint32_t directory = 8)
{
    Bytes block;
    // Appends the low bytes of value in the chosen order: put(42, 2) gives 0, 42 when big endian
    // and 42, 0 when little endian.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block.push_back(std::uint8_t(value >> 8 * (bigEndian ? bytes - 1 - i : i)));
    };
    block = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    put(42, 2);
    put(directory, 4);
    // Zeros fill the gap between the 8-byte header and a directory further in, 18 of them for
    // offset 26. The maximum keeps a smaller offset from cutting the header off.
    block.resize(std::max<std::size_t>(block.size(), directory));
    put(std::uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        // Big endian makes the difference: a SHORT 6 is 00 06 00 00, while the same number written
        // over 4 bytes is 00 00 00 06.
        if (e.type == 3) {
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    put(0, 4);
    return block;
}

// A result of 0 stands for no orientation, since the real values run from 1 to 8.
std::uint32_t orientationOf(const Bytes& block) { return ZARV::Exif::Block(block.data(), block.size()).orientation(); }

const Entry width{0x0100, 4, 1, 640};
// Six characters do not fit in the 4-byte field, so 200 stands there as an offset. It lies past
// the end of the blocks built here, so the search for the orientation must not depend on following
// it.
const Entry make{0x010F, 2, 6, 200};

TEST(ExifTest, EveryOrientationInBothByteOrders)
{
    for (bool bigEndian : {false, true})
        for (std::uint32_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(std::to_string(value) + (bigEndian ? " big endian" : " little endian"));
            EXPECT_EQ(orientationOf(tiff(bigEndian, {{0x0112, 3, 1, value}})), value);
            // Behind other tags and with the directory further in.
            EXPECT_EQ(orientationOf(tiff(bigEndian, {width, make, {0x0112, 3, 1, value}}, 26)), value);
        }
}

struct Damaged {
    const char* name;
    Bytes block;
};

// Works on its own copy, so one good block can serve many cases. It overwrites without growing, so
// at plus the patch must stay within the block.
Bytes patched(Bytes block, std::size_t at, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), block.begin() + long(at));
    return block;
}

TEST(ExifTest, DamagedOrUnknownFindsNothing)
{
    // 38 bytes: header 0 to 7, entry count 8 and 9, width entry from 10, orientation entry 22 to
    // 33, next-IFD offset 34 to 37. The loop over cuts therefore ends at 33 bytes, one short of a
    // complete orientation entry.
    const Bytes good = tiff(false, {width, {0x0112, 3, 1, 6}});
    // Without this, the patched cases could give 0 for a reason other than their patch.
    ASSERT_EQ(orientationOf(good), 6u);
    // In TypeLong the value bytes are the same as for a SHORT, so the type alone must rule it out.
    // DirectoryAtLastByte points to 37, leaving one byte for the 2-byte count. EntryCountPastEnd
    // claims 65535 entries but leaves the orientation entry whole, so a directory that does not
    // fit must be refused outright, not searched as far as it goes.
    const Damaged cases[] = {
        {"MissingTag", tiff(false, {width, make})},
        {"NoEntries", tiff(true, {})},
        {"Value0", tiff(false, {{0x0112, 3, 1, 0}})},
        {"Value9", tiff(true, {{0x0112, 3, 1, 9}})},
        {"TypeLong", tiff(false, {{0x0112, 4, 1, 6}})},
        {"Count2", tiff(true, {{0x0112, 3, 2, 6}})},
        {"WrongMagic", patched(good, 2, {43, 0})},
        {"UnknownByteOrder", patched(good, 0, {'I', 'M'})},
        {"DirectoryPastEnd", patched(good, 4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"DirectoryAtLastByte", patched(good, 4, {std::uint8_t(good.size() - 1), 0, 0, 0})},
        {"EntryCountPastEnd", patched(good, 8, {0xFF, 0xFF})},
        {"Empty", {}},
        {"HeaderOnly", Bytes(good.begin(), good.begin() + 8)},
    };
    for (const Damaged& c : cases)
        EXPECT_EQ(orientationOf(c.block), 0u) << c.name;
    // Every cut through the directory (the next-IFD offset is not needed).
    for (std::size_t size = 0; size + 4 < good.size(); ++size)
        EXPECT_EQ(orientationOf(Bytes(good.begin(), good.begin() + long(size))), 0u) << "cut at " << size;
}

TEST(ExifTest, DescribeSetsTheKeyOnlyForAnOrientation)
{
    ZARV::Image::ImageMetadata metadata;
    const Bytes none = tiff(false, {width});
    ZARV::Exif::Block(none.data(), none.size()).describe(metadata);
    EXPECT_FALSE(metadata.has(ZARV::Image::orientationKey));
    // Goes into the same metadata object, which the first describe() had to leave without the key.
    const Bytes three = tiff(true, {{0x0112, 3, 1, 3}});
    ZARV::Exif::Block(three.data(), three.size()).describe(metadata);
    EXPECT_EQ(metadata.get(ZARV::Image::orientationKey), "3");
}

Bytes exifSegment(const Bytes& block)
{
    // These six bytes mark an APP1 payload as Exif. The TIFF offsets count from the byte after
    // them, so the block needs no adjusting.
    Bytes payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), block.begin(), block.end());
    return payload;
}

// The importer's metadata for a file libjpeg writes with these APPn markers.
ZARV::Image::ImageMetadata jpegMetadata(const std::vector<JPEGOracle::Marker>& markers)
{
    const JPEGOracle::Picture picture{9, 7, 3, Bytes(9 * 7 * 3, 90)};
    const Bytes file = JPEGOracle::encode(picture, {}, {JCS_UNKNOWN, markers});
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    JPEGOracle::importInto(file, data, metadata);
    // Shows that the picture itself was imported, so a missing orientation in a test cannot come
    // from a failed read.
    EXPECT_EQ(metadata.width, 9u);
    return metadata;
}

TEST(ExifTest, JPEGApp1GivesTheOrientation)
{
    using ZARV::Image::orientationKey;
    EXPECT_EQ(jpegMetadata({{JPEG_APP0 + 1, exifSegment(tiff(false, {width, {0x0112, 3, 1, 6}}))}}).get(orientationKey),
              "6");
    EXPECT_EQ(jpegMetadata({{JPEG_APP0 + 1, exifSegment(tiff(true, {{0x0112, 3, 1, 8}}))}}).get(orientationKey), "8");
    // Other APP1 contents, a damaged block and no marker leave it unset.
    const Bytes xmp{'h', 't', 't', 'p', ':', '/', '/', 0};
    EXPECT_FALSE(jpegMetadata({{JPEG_APP0 + 1, xmp}}).has(orientationKey));
    // The patch makes the entry count 0x0909, or 2313, in a block with a single entry. The damage
    // costs the orientation only: the picture must still import.
    EXPECT_FALSE(jpegMetadata({{JPEG_APP0 + 1, exifSegment(patched(tiff(false, {{0x0112, 3, 1, 6}}), 8, {9, 9}))}})
                     .has(orientationKey));
    EXPECT_FALSE(jpegMetadata({}).has(orientationKey));
}

// A PNG by libpng with an eXIf chunk put in after IHDR.
Bytes pngWithExif(const Bytes& block)
{
    PNGTest::Picture picture;
    picture.width = 2;
    picture.height = 2;
    picture.rows = {Bytes(6, 10), Bytes(6, 200)};
    Bytes file = PNGTest::writeWithLibpng(picture);
    Bytes chunk;
    // A PNG chunk's length counts its data alone, not the type or the CRC.
    const std::uint32_t length = std::uint32_t(block.size());
    for (int shift : {24, 16, 8, 0})
        chunk.push_back(std::uint8_t(length >> shift));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), block.begin(), block.end());
    // The CRC covers the type and the data, so it skips the 4 length bytes and has to be taken
    // before it is appended itself.
    const std::uint32_t crc = std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4)));
    for (int shift : {24, 16, 8, 0})
        chunk.push_back(std::uint8_t(crc >> shift));
    // 33 bytes: the signature, then IHDR's length and type, its 13 data bytes and its CRC.
    const std::size_t afterHeader = 8 + 8 + 13 + 4;
    file.insert(file.begin() + long(afterHeader), chunk.begin(), chunk.end());
    return file;
}

TEST(ExifTest, PNGChunkGivesTheOrientation)
{
    using ZARV::Image::orientationKey;
    const PNGTest::Decoded turned = PNGTest::decode(pngWithExif(tiff(true, {make, {0x0112, 3, 1, 5}})));
    EXPECT_EQ(turned.metadata.get(orientationKey), "5");
    EXPECT_EQ(turned.metadata.width, 2u);
    // The second row written comes first in the data. Orientation 5 is reported but not applied:
    // swapping the axes would mix 10 and 200 within each row.
    EXPECT_EQ(turned.data, (Bytes{200, 200, 200, 200, 200, 200, 10, 10, 10, 10, 10, 10}));
    EXPECT_FALSE(PNGTest::decode(pngWithExif(tiff(false, {{0x0112, 3, 1, 0}}))).metadata.has(orientationKey));
}

} // namespace
