#include "app/RgbPicture.h"

#include "framework/core/Exception.h"
#include "framework/migration/ImageLayout.h"

#include <cstring>

namespace Quilto {

namespace {

using ZARV::Migration::Value;

// One sample of the buffer as an 8-bit intensity.
class SampleReader {
public:
    explicit SampleReader(const Value& type) : type(type) {}

    // The byte width of a sample, or 0 for a type the view does not take.
    unsigned bytes() const
    {
        if (type.kind != Value::Unsigned)
            return 0;
        if (type.bits == 1 || type.bits == 8)
            return 1;
        return type.bits == 16 ? 2 : 0;
    }

    unsigned char operator()(const std::uint8_t* sample) const
    {
        if (type.bits == 1)
            return (sample[0] & 1) ? 0 : 255;
        if (type.bits == 8)
            return sample[0];
        const std::uint32_t value =
            type.bigEndian ? std::uint32_t(sample[0]) << 8 | sample[1] : std::uint32_t(sample[1]) << 8 | sample[0];
        // Rounded to the nearest 8-bit value, as libpng scales 16 bits down.
        return (unsigned char)((value * 255 + 32767) / 65535);
    }

private:
    Value type;
};

} // namespace

ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request)
{
    using namespace ZARV::Migration;
    const SampleReader read(request.metadata.type);
    const ImageLayout layout(request.metadata);
    const std::uint32_t channels = request.metadata.channels;
    const unsigned sampleBytes = read.bytes();
    // Samples must each fill whole bytes, as 1-bit PBM pixels do one byte each.
    if (sampleBytes == 0 || std::uint64_t(channels) * sampleBytes != layout.bytesPerPixel)
        throw ZARV::UnexpectedValueException(toText(request.metadata.type), "8-bit or 16-bit unsigned, or 1-bit unsigned in whole bytes");
    if (channels == 0)
        throw ZARV::SupportException("pictures without channels");
    const std::uint64_t size = std::uint64_t(layout.bytesPerLine) * layout.height;
    if (size > request.data.size())
        throw ZARV::SpaceException<std::uint64_t>(size, request.data.size());

    const unsigned outChannels = channels < 3 ? channels + 2 : channels;
    // A picture without pixels keeps neither rows nor columns, so that no
    // command walks billions of empty rows of a picture zero pixels wide.
    const std::uint32_t width = layout.height == 0 ? 0 : layout.width;
    const std::uint32_t height = layout.width == 0 ? 0 : layout.height;
    ZARV::Signal<3, unsigned char> picture(ZARV::Tuple<3, unsigned>(outChannels, width, height));
    unsigned char* out = picture.data();
    bool ordered = true;
    for (unsigned c = 0; c < channels; ++c)
        ordered = ordered && layout.channelOrder[c] == c;
    // 8-bit colour rows in channel order already are the view's rows.
    if (request.metadata.type.bits == 8 && channels >= 3 && ordered) {
        const std::uint64_t rowBytes = std::uint64_t(width) * channels;
        for (std::uint32_t y = 0; y < height; ++y, out += rowBytes)
            std::memcpy(out, request.data.constData() + std::uint64_t(y) * layout.bytesPerLine, rowBytes);
        return picture;
    }
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel =
                request.data.constData() + std::uint64_t(y) * layout.bytesPerLine + std::uint64_t(x) * layout.bytesPerPixel;
            for (unsigned c = 0; c < outChannels; ++c) {
                const unsigned source = channels >= 3 ? c : c < 3 ? 0 : 1;
                *out++ = read(pixel + layout.channelOrder[source] * sampleBytes);
            }
        }
    return picture;
}

} // namespace Quilto
