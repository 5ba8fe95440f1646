#pragma once

#include "framework/core/Signal.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/Buffer.h"

namespace ZARV::Image {

template <class T>
class ImageSignal;

// A tightly packed 8-bit image as a read-only signal with extents (channels,
// width, height): sample (c, x, y) is byte c + channels * (x + width * y).
// The buffer is sized to fit and must outlive the view.
template <>
class ImageSignal<unsigned char> : public SignalConstBorrow<3, unsigned char> {
public:
    ImageSignal(const Metadata& metadata, DynamicBuffer& buffer) : ImageSignal(ImageMetadata(metadata), buffer) {}
    ImageSignal(const ImageMetadata& image, DynamicBuffer& buffer);

private:
    // Refuses other sample types and padded layouts, then sizes the buffer.
    static const unsigned char* prepare(const ImageMetadata& image, DynamicBuffer& buffer);
};

} // namespace ZARV::Image
