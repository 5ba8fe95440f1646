#pragma once

#include "app/picture/ImageRequest.h"
#include "framework/core/Signal.h"

#include <memory>

namespace Quilto {

// A loaded picture as a packed 8-bit (channels, width, height) signal whose
// channels 0, 1 and 2 are red, green and blue, stored rows kept in order.
// Grey becomes three equal channels (grey with alpha keeps its alpha as the
// fourth), so that colour keys, transparency and dithering always find three.
// 16-bit samples are rounded to 8 bits; 1-bit samples (PBM) are black when set.
ZARV::Signal<3, unsigned char> rgbPicture(const ImageRequest& request);
// The same, using up the request's pixel data so that the picture is never
// held twice: buffers that already are the view are taken over, others freed
// once copied. The request keeps its metadata.
ZARV::Signal<3, unsigned char> takeRgbPicture(ImageRequest& request);

// What rgbPicture makes of a picture, one stored row at a time.
class RgbRows {
public:
    // Throws where rgbPicture would for the metadata.
    explicit RgbRows(const ZARV::Image::ImageMetadata& metadata);
    ~RgbRows();

    // The picture's dimensions as rgbPicture gives them.
    ZARV::Tuple<3, unsigned> dimensions() const;
    // A row as the importer lays it out into dimensions()[0] × dimensions()[1] samples.
    void convert(const std::uint8_t* row, unsigned char* out) const;

private:
    struct Shape;
    std::unique_ptr<Shape> shape;
};

} // namespace Quilto
