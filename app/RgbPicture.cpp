#include "app/RgbPicture.h"

#include "framework/core/Exception.h"
#include "framework/migration/ImageLayout.h"

namespace Quilto {

ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request)
{
    using namespace ZARV::Migration;
    const Value byte(8, Value::Unsigned, false);
    if (request.metadata.type != byte)
        throw ZARV::UnexpectedValueException(toText(request.metadata.type), toText(byte));
    const ImageLayout layout(request.metadata);
    const std::uint32_t channels = request.metadata.channels;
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
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel =
                request.data.constData() + std::uint64_t(y) * layout.bytesPerLine + std::uint64_t(x) * layout.bytesPerPixel;
            for (unsigned c = 0; c < outChannels; ++c) {
                const unsigned source = channels >= 3 ? c : c < 3 ? 0 : 1;
                *out++ = pixel[layout.channelOrder[source]];
            }
        }
    return picture;
}

} // namespace Quilto
