/*
 * Turns image metadata into the numbers needed to address a pixel buffer: bytes per pixel, bytes
 * per line and where each channel lies. The constructor takes the typed fields directly or parses
 * the text entries, pads the pixel first, and then builds the line from the padded pixel. A
 * channel count above the limit ends in an exception.
 */
#include "framework/image/ImageLayout.h"

#include "framework/core/Convert.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"

#include <typeinfo>
#include <utility>

namespace ZARV::Image {

namespace {

const std::uint32_t maxChannels = 4096;

// Rounds bits up to a multiple of alignment (0: none); the result must be whole bytes.
std::uint64_t alignedBits(std::uint64_t bits, std::uint32_t alignment)
{
    if (alignment == 0)
        return bits;
    // Integer division rounds up: 24 bits at alignment 32 give (24 + 31) / 32 * 32 = 32. With 8
    // bits at alignment 12 the result is 12, which the next test refuses.
    bits = (bits + alignment - 1) / alignment * alignment;
    if (bits % 8 != 0)
        throw SupportException("non-byte-aligned pixels");
    return bits;
}

std::uint32_t checked32(std::uint64_t value)
{
    if (value > 0xFFFFFFFFu)
        throw BoundException<std::uint64_t>(value, 0xFFFFFFFFu);
    return std::uint32_t(value);
}

} // namespace

ImageLayout::ImageLayout(const Metadata& metadata)
{
    std::uint32_t channels, pixelAlignment, lineAlignment;
    Value type;
    // The exact type is compared, so a class derived from ImageMetadata takes the text path, where
    // its own get() is honoured.
    if (typeid(metadata) == typeid(ImageMetadata)) {
        const auto& image = static_cast<const ImageMetadata&>(metadata);
        width = image.width;
        height = image.height;
        channels = image.channels;
        pixelAlignment = image.pixelAlignment;
        lineAlignment = image.lineAlignment;
        type = image.type;
    } else {
        width = Text::convert<unsigned>(metadata.get("Width"));
        height = Text::convert<unsigned>(metadata.get("Height"));
        pixelAlignment = Text::convert<unsigned>(metadata.get("Pixel alignment"));
        channels = Text::convert<unsigned>(metadata.get("Channels"));
        type = Value::parse(metadata.get("Type"));
        lineAlignment = Text::convert<unsigned>(metadata.get("Line alignment"));
    }
    // 64-bit intermediates: hostile headers must not wrap into small sizes.
    const std::uint64_t pixelBits = alignedBits(std::uint64_t(channels) * type.bits, pixelAlignment);
    bytesPerPixel = checked32(pixelBits / 8);
    const std::uint64_t lineBits = alignedBits(std::uint64_t(bytesPerPixel) * width * 8, lineAlignment);
    bytesPerLine = checked32(lineBits / 8);

    // The order holds one entry per channel; a hostile count must not allocate gigabytes.
    if (channels > maxChannels)
        throw SupportException("more than " + std::to_string(maxChannels) + " channels");
    channelOrder.resize(channels);
    for (std::uint32_t c = 0; c < channels; ++c)
        channelOrder[c] = c;
    // With BGRA and three channels the order becomes 2, 1, 0; a fourth channel keeps position 3.
    if (ImageMetadata::Format::parse(metadata.get("Format")) == ImageMetadata::Format::BGRA && channels >= 3)
        std::swap(channelOrder[0], channelOrder[2]);
}

} // namespace ZARV::Image
