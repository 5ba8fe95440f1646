/*
 * Searches the first directory of a TIFF structure once, in the constructor, and keeps the
 * orientation found there for describe() to copy into metadata. A failed check returns early and
 * leaves the value at 0, which describe() takes as nothing to set.
 */
#include "framework/exif/Block.h"

#include "framework/core/ByteReader.h"
#include "framework/image/ImageMetadata.h"

#include <string>

namespace ZARV::Exif {

namespace {

constexpr std::uint16_t ORIENTATION_TAG = 0x0112;
constexpr std::uint16_t SHORT_TYPE = 3;
constexpr std::size_t ENTRY_BYTES = 12;

} // namespace

Block::Block(const std::uint8_t* block, std::size_t size)
{
    if (size < 8)
        return;
    ByteOrder order;
    if (block[0] == 'M' && block[1] == 'M')
        order = ByteOrder::big;
    else if (block[0] == 'I' && block[1] == 'I')
        order = ByteOrder::little;
    else
        return;
    const ByteReader tiff(block, size, order);
    if (tiff.u16(2) != 42)
        return;
    // Sizes are compared in 64 bits, so that no offset or count can wrap.
    const std::uint64_t directory = tiff.u32(4);
    if (directory + 2 > size)
        return;
    const std::uint64_t count = tiff.u16(std::size_t(directory));
    // Covers the whole directory at once, so the loop reads entries without further checks: with
    // the directory at 8 and 2 entries, size must be at least 34.
    if (directory + 2 + count * ENTRY_BYTES > size)
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t(directory + 2 + i * ENTRY_BYTES);
        if (tiff.u16(entry) != ORIENTATION_TAG)
            continue;
        // A SHORT of count 1 stands in the first two bytes of the value field.
        const std::uint32_t value = tiff.u16(entry + 8);
        if (tiff.u16(entry + 2) == SHORT_TYPE && tiff.u32(entry + 4) == 1 && value >= 1 && value <= 8)
            orientationValue = value;
        // The first entry with this tag decides: if its type, count or value is wrong, later ones
        // are not tried.
        return;
    }
}

void Block::describe(Image::Metadata& metadata) const
{
    if (orientationValue != 0)
        metadata.set(Image::orientationKey, std::to_string(orientationValue));
}

} // namespace ZARV::Exif
