#pragma once

#include "framework/jpeg/Helpers.h"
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
    ColorOutput(Size image, std::uint32_t components, bool untransformed)
        : image(image), components(components), untransformed(untransformed)
    {
    }

    void deliver(const Plane* const planes[3], DynamicBuffer& data, Image::Metadata& metadata) const;

private:
    Size image;
    std::uint32_t components;
    bool untransformed;
};

} // namespace ZARV::Jpeg
