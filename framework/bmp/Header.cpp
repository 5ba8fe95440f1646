/*
 * Turns the start of a BMP stream into a checked Header, refusing what is damaged or unsupported
 * before pixels are decoded. readHeader only reads forward, so a running position, counted from
 * the file's start, is passed by reference to the helpers that read masks, palette and the gap
 * before the pixels. Each helper must advance it by exactly what it reads, because later checks
 * against the file size and pixel offset build on it. Compression and depth are checked first, as
 * they decide which helpers run. looksLikeBmp is a separate test on the first 18 bytes alone.
 */
#include "framework/bmp/Header.h"

#include "framework/bmp/Failure.h"
#include "framework/core/ByteReader.h"
#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"
#include "framework/image/PictureLimit.h"

#include <algorithm>
#include <bit>
#include <string>

namespace ZARV::Bmp {

namespace {

constexpr std::uint32_t fileHeaderBytes = 14;

// Core (OS/2 1.x), Windows 3 and its extensions by bit fields, V4 and V5.
bool readableInfoSize(std::uint32_t size)
{
    // The largest size, 124, is also that of the info buffer in readHeader and readMasks, so
    // accepting a bigger header means growing both.
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// OS/2 2.x headers may have any size from 16 to 64 bytes.
bool os2InfoSize(std::uint32_t size) { return size >= 16 && size <= 64 && !readableInfoSize(size); }

// The end is exclusive, so data that stops exactly at fileSize passes.
void need(std::uint64_t fileSize, std::uint64_t end, const std::string& what)
{
    if (end > fileSize)
        fail(what + " runs past the end of the file (" + std::to_string(end) + " of " + std::to_string(fileSize) +
             " bytes)");
}

void checkCompression(std::uint32_t compression, std::uint32_t depth)
{
    switch (compression) {
    case Rgb: break;
    case Rle8:
    case Rle4:
        if (depth != (compression == Rle8 ? 8u : 4u))
            fail(std::string(compression == Rle8 ? "RLE8" : "RLE4") + " compression of " + std::to_string(depth) +
                 "-bit pixels");
        break;
    case BitFields:
    case AlphaBitFields:
        if (depth != 16 && depth != 32)
            fail("bit fields for " + std::to_string(depth) + "-bit pixels");
        break;
    // Known kinds that are not decoded raise SupportException, while unknown values go to fail as
    // bad data.
    case 4: throw SupportException("BMP with JPEG data");
    case 5: throw SupportException("BMP with PNG data");
    case 11:
    case 12:
    case 13: throw SupportException("CMYK BMP");
    default: fail("compression " + std::to_string(compression) + " is of no known kind");
    }
}

void checkDepth(std::uint32_t depth, bool core)
{
    const bool known = depth == 1 || depth == 4 || depth == 8 || depth == 24 || (!core && (depth == 16 || depth == 32));
    if (!known)
        fail(std::to_string(depth) + "-bit pixels are of no known kind");
}

// Each mask a single run of bits inside the pixel, none sharing a bit.
void checkMasks(const std::array<std::uint32_t, 4>& masks, std::uint32_t depth)
{
    std::uint32_t used = 0;
    for (const std::uint32_t mask : masks) {
        // A zero mask means an absent channel. It must be skipped here, since its 32 trailing
        // zeros would make the shift below undefined.
        if (mask == 0)
            continue;
        // Without its trailing zeros an unbroken run is all ones, so adding 1 shares no bit with
        // it: 0x03E0 gives 0x1F, and 0x1F & 0x20 is 0. A split mask such as 0x0500 gives 5, and 5
        // & 6 is 4. A full 32-bit mask wraps to 0 and passes.
        const std::uint32_t run = mask >> std::countr_zero(mask);
        if ((run & (run + 1)) != 0)
            fail("bit field mask " + hexadecimal(mask, 8) + " is not one run of bits");
        // The depth test comes first because shifting a 32-bit value by 32 is undefined.
        if (depth < 32 && mask >> depth != 0)
            fail("bit field mask " + hexadecimal(mask, 8) + " is wider than " + std::to_string(depth) + "-bit pixels");
        if (used & mask)
            fail("bit field masks overlap at " + hexadecimal(used & mask, 8));
        used |= mask;
    }
}

std::array<std::uint32_t, 4> defaultMasks(std::uint32_t depth)
{
    // Five bits per colour for 16-bit pixels, eight for 32-bit ones. The alpha mask of 0 makes
    // hasAlpha false.
    if (depth == 16)
        return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0xFF00, 0xFF, 0};
}

void skipTo(ReadStream& stream, std::uint64_t& position, std::uint64_t target)
{
    std::uint8_t scratch[4096];
    while (position < target) {
        const std::uint64_t piece = std::min<std::uint64_t>(sizeof scratch, target - position);
        stream.read(scratch, piece);
        position += piece;
    }
}

// The masks of 16- and 32-bit pixels, the default ones unless bit fields
// give them. The Windows 3 header keeps its masks after itself, later ones
// inside, which `info` holds.
void readMasks(ReadStream& stream, std::uint64_t fileSize, std::uint32_t infoSize, std::uint8_t (&info)[124],
               std::uint64_t& position, Header& header)
{
    header.masks = defaultMasks(header.depth);
    if (header.compression != BitFields && header.compression != AlphaBitFields)
        return;
    // A 52-byte header has room for three masks only, so alpha then keeps the default 0.
    std::uint32_t count = infoSize >= 56 ? 4 : 3;
    if (infoSize == 40) {
        count = header.compression == AlphaBitFields ? 4 : 3;
        need(fileSize, position + 4 * count, "bit field list");
        // Offset 40 is where the longer headers hold their masks, so one loop below serves both
        // layouts.
        stream.read(info + 40, 4 * count);
        position += 4 * count;
    }
    const ByteReader fields(info, sizeof info);
    for (std::uint32_t i = 0; i < count; ++i)
        header.masks[i] = fields.u32(40 + 4 * i);
    checkMasks(header.masks, header.depth);
}

// The palette of 1-, 4- and 8-bit pixels, entries of entryBytes each.
void readPalette(ReadStream& stream, std::uint64_t fileSize, std::uint32_t paletteSize, std::uint32_t entryBytes,
                 std::uint64_t& position, Header& header)
{
    const std::uint32_t most = 1u << header.depth;
    // A stored count of 0 stands for the full palette, 256 entries at 8 bits.
    const std::uint32_t entries = paletteSize == 0 ? most : paletteSize;
    if (entries > most)
        fail("palette of " + std::to_string(entries) + " entries for " + std::to_string(header.depth) + "-bit pixels");
    const std::uint64_t paletteEnd = position + std::uint64_t(entries) * entryBytes;
    need(fileSize, paletteEnd, "palette");
    if (paletteEnd > header.pixelOffset)
        fail("palette of " + std::to_string(entries) + " entries runs into the pixel data at offset " +
             std::to_string(header.pixelOffset));
    std::vector<std::uint8_t> stored(entries * entryBytes);
    stream.read(stored.data(), stored.size());
    position = paletteEnd;
    header.palette.resize(entries * 3);
    // Entries are stored blue first, so the bytes are reversed into RGB: with 4-byte entries, the
    // red of entry 1 comes from byte 4 + 2 = 6. A fourth byte is dropped.
    for (std::uint32_t i = 0; i < entries; ++i)
        for (std::uint32_t c = 0; c < 3; ++c)
            header.palette[3 * i + c] = stored[entryBytes * i + 2 - c];
}

} // namespace

void Header::refuseIndex(std::uint32_t index) const
{
    fail("pixel of palette entry " + std::to_string(index) + " beyond the " + std::to_string(paletteEntries()) +
         " entries of the palette");
}

Header readHeader(ReadStream& stream, std::uint64_t fileSize)
{
    std::uint8_t file[fileHeaderBytes + 4];
    need(fileSize, sizeof file, "file header");
    stream.read(file, sizeof file);
    if (file[0] != 'B' || file[1] != 'M')
        fail("Data is not recognized as BMP.");
    const std::uint32_t infoSize = ByteReader(file, sizeof file).u32(fileHeaderBytes);
    if (os2InfoSize(infoSize))
        throw SupportException("OS/2 2.x BMP headers");
    if (!readableInfoSize(infoSize))
        fail("info header of " + std::to_string(infoSize) + " bytes is of no known kind");
    // This runs ahead of the 18 bytes read so far; reading the other infoSize - 4 bytes below
    // catches up.
    std::uint64_t position = fileHeaderBytes + infoSize;
    need(fileSize, position, "info header");
    // Filled from byte 4, so field offsets count from the info header's start. Fields that a
    // shorter header lacks read as 0.
    std::uint8_t info[124] = {};
    stream.read(info + 4, infoSize - 4);
    const ByteReader infoBytes(info, sizeof info);

    Header header;
    header.pixelOffset = ByteReader(file, sizeof file).u32(10);
    const bool core = infoSize == 12;
    std::int64_t width, height;
    std::uint32_t paletteSize = 0;
    if (core) {
        width = infoBytes.u16(4);
        height = infoBytes.u16(6);
        header.depth = infoBytes.u16(10);
    } else {
        // Sizes are signed here, and a negative height marks top-down rows. Holding them in 64
        // bits lets even -2^31 be negated without overflow.
        width = std::int32_t(infoBytes.u32(4));
        height = std::int32_t(infoBytes.u32(8));
        header.depth = infoBytes.u16(14);
        header.compression = infoBytes.u32(16);
        paletteSize = infoBytes.u32(32);
    }
    checkCompression(header.compression, header.depth);
    checkDepth(header.depth, core);
    if (width <= 0)
        fail("width " + std::to_string(width) + " is not positive");
    if (height == 0)
        fail("height 0");
    header.topDown = height < 0;
    if (header.topDown && header.rle())
        fail("RLE pictures cannot be stored top-down");
    // Must precede the narrowing to 32 bits and the row size arithmetic below.
    Image::checkPictureSize(std::uint64_t(width), std::uint64_t(height < 0 ? -height : height));
    header.width = std::uint32_t(width);
    header.height = std::uint32_t(height < 0 ? -height : height);

    if (header.depth == 16 || header.depth == 32)
        readMasks(stream, fileSize, infoSize, info, position, header);
    const std::uint64_t headersEnd = position;
    if (header.pixelOffset < headersEnd)
        fail("pixel data offset " + std::to_string(header.pixelOffset) + " lies inside the headers");

    // Deeper pixels may still come with a palette; it is not read, and skipTo passes over it.
    if (header.depth <= 8)
        readPalette(stream, fileSize, paletteSize, core ? 3 : 4, position, header);

    need(fileSize, header.pixelOffset, "pixel data offset " + std::to_string(header.pixelOffset));
    // RLE data has no length that follows from the picture's size, so only its offset is checked.
    // Other rows are padded: 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12 bytes.
    if (!header.rle())
        need(fileSize, header.pixelOffset + header.rowBytes() * header.height,
             "pixel data of " + std::to_string(header.height) + " rows of " + std::to_string(header.rowBytes()) +
                 " bytes");
    skipTo(stream, position, header.pixelOffset);
    return header;
}

bool looksLikeBmp(RandomReadStream& stream)
{
    stream.seek(0);
    if (stream.size() < fileHeaderBytes + 4)
        return false;
    std::uint8_t file[fileHeaderBytes + 4];
    stream.read(file, sizeof file);
    const std::uint32_t infoSize = ByteReader(file, sizeof file).u32(fileHeaderBytes);
    // OS/2 2.x sizes count as BMP here, though readHeader then refuses them as unsupported.
    return file[0] == 'B' && file[1] == 'M' && (readableInfoSize(infoSize) || os2InfoSize(infoSize));
}

} // namespace ZARV::Bmp
