#include "app/picture/RgbPicture.h"

#include "framework/core/Exception.h"
#include "framework/image/ImageLayout.h"

#include <cstring>

namespace Quilto {

namespace {

using ZARV::Image::Value;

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

// What the view makes of a request's buffer, checked before any pixel is read.
struct ViewShape {
    explicit ViewShape(const ImageRequest& request) : ViewShape(request.metadata)
    {
        const std::uint64_t size = std::uint64_t(layout.bytesPerLine) * layout.height;
        if (size > request.data.size())
            throw ZARV::SpaceException<std::uint64_t>(size, request.data.size());
    }

    explicit ViewShape(const ZARV::Image::ImageMetadata& metadata)
        : read(metadata.type), layout(metadata), channels(metadata.channels)
    {
        using namespace ZARV::Image;
        sampleBytes = read.bytes();
        // Samples must each fill whole bytes, as 1-bit PBM pixels do one byte each.
        if (sampleBytes == 0 || std::uint64_t(channels) * sampleBytes != layout.bytesPerPixel)
            throw ZARV::UnexpectedValueException(toText(metadata.type),
                                                 "8-bit or 16-bit unsigned, or 1-bit unsigned in whole bytes");
        if (channels == 0)
            throw ZARV::SupportException("pictures without channels");
        outChannels = channels < 3 ? channels + 2 : channels;
        // A picture without pixels keeps neither rows nor columns, so that no
        // command walks billions of empty rows of a picture zero pixels wide.
        width = layout.height == 0 ? 0 : layout.width;
        height = layout.width == 0 ? 0 : layout.height;
        ordered = metadata.type.bits == 8 && channels >= 3;
        for (unsigned c = 0; c < channels; ++c)
            ordered = ordered && layout.channelOrder[c] == c;
    }

    ZARV::Tuple<3, unsigned> dimensions() const { return ZARV::Tuple<3, unsigned>(outChannels, width, height); }
    std::uint64_t rowBytes() const { return std::uint64_t(width) * channels; }
    // The buffer as it stands is the view, without padding between rows.
    bool isTheView() const { return ordered && layout.bytesPerLine == rowBytes() && width > 0 && height > 0; }

    SampleReader read;
    ZARV::Image::ImageLayout layout;
    std::uint32_t channels;
    unsigned sampleBytes = 0, outChannels = 0;
    std::uint32_t width = 0, height = 0;
    // 8-bit colour rows in channel order already are the view's rows.
    bool ordered = false;
};

// One stored row of `view` into `out`.
void rgbRow(const ViewShape& view, const std::uint8_t* row, unsigned char* out)
{
    if (view.ordered) {
        std::memcpy(out, row, view.rowBytes());
        return;
    }
    for (std::uint32_t x = 0; x < view.width; ++x) {
        const std::uint8_t* pixel = row + std::uint64_t(x) * view.layout.bytesPerPixel;
        for (unsigned c = 0; c < view.outChannels; ++c) {
            const unsigned source = view.channels >= 3 ? c : c < 3 ? 0 : 1;
            *out++ = view.read(pixel + view.layout.channelOrder[source] * view.sampleBytes);
        }
    }
}

} // namespace

ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request)
{
    const ViewShape view(request);
    ZARV::Signal<3, unsigned char> picture(view.dimensions());
    unsigned char* out = picture.data();
    const std::uint8_t* const data = request.data.constData();
    const std::size_t line = std::size_t(view.outChannels) * view.width;
    for (std::uint32_t y = 0; y < view.height; ++y, out += line)
        rgbRow(view, data + std::uint64_t(y) * view.layout.bytesPerLine, out);
    return picture;
}

struct RgbRows::Shape : ViewShape {
    using ViewShape::ViewShape;
};

RgbRows::RgbRows(const ZARV::Image::ImageMetadata& metadata) : shape(std::make_unique<Shape>(metadata)) {}

RgbRows::~RgbRows() = default;

ZARV::Tuple<3, unsigned> RgbRows::dimensions() const { return shape->dimensions(); }

void RgbRows::convert(const std::uint8_t* row, unsigned char* out) const { rgbRow(*shape, row, out); }

ZARV::Signal<3, unsigned char> takeRgbPicture(ImageRequest& request)
{
    ZARV::Signal<3, unsigned char> picture;
    const ViewShape view(request);
    if (view.isTheView())
        picture.adopt(request.data.release(), view.dimensions());
    else
        picture = rgbPicture(request);
    request.data = ZARV::IncrementalBuffer();
    return picture;
}

} // namespace Quilto
