#pragma once

#include "framework/core/Exception.h"
#include "framework/core/Signal.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

namespace ZARV::Image {

template <class T>
class ImageSignal;

// The tests' view of a tightly packed 8-bit image as a read-only signal with extents (channels,
// width, height): sample (c, x, y) is byte c + channels * (x + width * y).
// The buffer is sized to fit and must outlive the view.
template <>
class ImageSignal<unsigned char> : public SignalConstBorrow<3, unsigned char> {
public:
    ImageSignal(const Metadata& metadata, DynamicBuffer& buffer) : ImageSignal(ImageMetadata(metadata), buffer) {}
    ImageSignal(const ImageMetadata& image, DynamicBuffer& buffer)
        : SignalConstBorrow<3, unsigned char>(prepare(image, buffer), signalCount(extents(image)), extents(image))
    {
    }

private:
    static Tuple<3, unsigned> extents(const ImageMetadata& image)
    {
        return Tuple<3, unsigned>(image.channels, image.width, image.height);
    }

    // Refuses other sample types and padded layouts, then sizes the buffer.
    static const unsigned char* prepare(const ImageMetadata& image, DynamicBuffer& buffer)
    {
        const Value bytes(8, Value::Unsigned, false);
        if (!(image.type == bytes))
            throw UnexpectedValueException(toText(image.type), toText(bytes));
        // A pixel alignment that divides the pixel adds nothing to it.
        const std::uint64_t pixelBits = 8 * std::uint64_t(image.channels);
        if (image.pixelAlignment != 0 && pixelBits % image.pixelAlignment != 0)
            throw SupportException("image signal alignment");
        if (image.lineAlignment != 0 && pixelBits * image.width % image.lineAlignment != 0)
            throw SupportException("image signal alignment");
        buffer.resize(signalCount(extents(image)));
        return buffer.constData();
    }
};

} // namespace ZARV::Image
