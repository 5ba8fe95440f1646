/*
 * Presents an 8-bit image as a three-dimensional signal over a buffer the caller owns. The
 * constructor calls prepare() while the base class is being initialised, so the checks and the
 * resize come before the view exists. The channel format is not examined, so samples keep their
 * stored order.
 */
#include "framework/image/ImageSignal.h"

#include "framework/core/Exception.h"

namespace ZARV::Image {

namespace {

Tuple<3, unsigned> extents(const ImageMetadata& image)
{
    return Tuple<3, unsigned>(image.channels, image.width, image.height);
}

} // namespace

ImageSignal<unsigned char>::ImageSignal(const ImageMetadata& image, DynamicBuffer& buffer)
    : SignalConstBorrow<3, unsigned char>(prepare(image, buffer), signalCount(extents(image)), extents(image))
{
}

const unsigned char* ImageSignal<unsigned char>::prepare(const ImageMetadata& image, DynamicBuffer& buffer)
{
    const Value bytes(8, Value::Unsigned, false);
    if (!(image.type == bytes))
        throw UnexpectedValueException(toText(image.type), toText(bytes));
    // A pixel alignment that divides the pixel adds nothing to it.
    const std::uint64_t pixelBits = 8 * std::uint64_t(image.channels);
    if (image.pixelAlignment != 0 && pixelBits % image.pixelAlignment != 0)
        throw SupportException("image signal alignment");
    // With 3 channels and a line alignment of 32, width 4 gives 96 bits and passes, while width 5
    // gives 120 and would need padding.
    if (image.lineAlignment != 0 && pixelBits * image.width % image.lineAlignment != 0)
        throw SupportException("image signal alignment");
    // Resized only after the checks, so a refused image leaves the buffer untouched.
    buffer.resize(signalCount(extents(image)));
    return buffer.constData();
}

} // namespace ZARV::Image
