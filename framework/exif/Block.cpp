#include "framework/exif/Block.h"

#include "framework/image/ImageMetadata.h"

#include <string>

namespace ZARV::Exif {

namespace {

constexpr std::uint16_t ORIENTATION_TAG = 0x0112;
constexpr std::uint16_t SHORT_TYPE = 3;
constexpr std::size_t ENTRY_BYTES = 12;

// Reads integers of the block's byte order; callers check the bounds.
class TiffReader {
public:
    TiffReader(const std::uint8_t* block, bool bigEndian) : block(block), bigEndian(bigEndian) {}

    std::uint32_t u16(std::size_t at) const
    {
        const std::uint32_t a = block[at], b = block[at + 1];
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return bigEndian ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    }

private:
    const std::uint8_t* block;
    bool bigEndian;
};

} // namespace

Block::Block(const std::uint8_t* block, std::size_t size)
{
    if (size < 8)
        return;
    bool bigEndian;
    if (block[0] == 'M' && block[1] == 'M')
        bigEndian = true;
    else if (block[0] == 'I' && block[1] == 'I')
        bigEndian = false;
    else
        return;
    const TiffReader tiff(block, bigEndian);
    if (tiff.u16(2) != 42)
        return;
    // Sizes are compared in 64 bits, so that no offset or count can wrap.
    const std::uint64_t directory = tiff.u32(4);
    if (directory + 2 > size)
        return;
    const std::uint64_t count = tiff.u16(std::size_t(directory));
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
        return;
    }
}

void Block::describe(Image::Metadata& metadata) const
{
    if (orientationValue != 0)
        metadata.set(Image::orientationKey, std::to_string(orientationValue));
}

} // namespace ZARV::Exif
