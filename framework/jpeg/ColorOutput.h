#pragma once

#include "framework/jpeg/Plane.h"
#include "framework/jpeg/Resampler.h"
#include "framework/stream/Buffer.h"

#include <cstdint>

namespace ZARV::Image {
class Metadata;
}

namespace ZARV::Jpeg {

// Turns the component planes (full or subsampled) into the image buffer:
// one component as gray, three upsampled and converted from YCbCr to RGB,
// or taken as RGB where the file says they are.
class ColorOutput {
public:
    // The picture at full size, its planes' full sizes, and the reduction
    // it and its planes were decoded at.
    ColorOutput(Size image, const Size (&planes)[3], std::uint32_t components, bool untransformed,
                std::uint32_t reduction)
        : image(image), planeSizes{planes[0], planes[1], planes[2]}, components(components),
          untransformed(untransformed), reduction(reduction)
    {
    }

    void deliver(const Plane* const planes[3], DynamicBuffer& data, Image::Metadata& metadata) const;

private:
    Size image;
    Size planeSizes[3];
    std::uint32_t components;
    bool untransformed;
    std::uint32_t reduction;
};

} // namespace ZARV::Jpeg
