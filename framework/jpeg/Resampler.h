#pragma once

#include "framework/jpeg/Plane.h"

#include <cstdint>
#include <vector>

namespace ZARV::Jpeg {

// Bilinear resampling of a component plane to the image size, one row at a
// time, with the plane's corner samples on the image's corners (not centred
// chroma siting). A plane of the image's size is handed out as it is.
class Resampler {
public:
    // Where the plane and the image were decoded at 1/2^reduction, each
    // sample the mean of those it stands for, the plane's samples go where
    // the full-size plane's would fall on the full-size image.
    struct Scale {
        std::uint32_t reduction = 0;
        Size fullPlane{0, 0};
        Size fullImage{0, 0};
    };

    Resampler(const Plane& plane, std::uint32_t width, std::uint32_t height, const Scale& scale);

    // Row y of the image-sized plane, valid until the next call.
    const unsigned char* row(std::uint32_t y);

private:
    // The horizontal blends of a plane row, kept for the two rows last asked for.
    const float* blended(std::uint32_t planeRow);

    const Plane& plane;
    std::uint32_t planeWidth, planeHeight, width;
    bool same;
    float sy = 0.0f;
    // Added to every position; 0 at full size.
    float startX = 0.0f, startY = 0.0f;
    // Per image column: the two plane columns and their weights.
    std::vector<std::uint32_t> left, right;
    std::vector<float> toRight, toLeft;
    std::vector<float> blends[2];
    std::uint32_t blendRow[2] = {~0u, ~0u};
    std::uint32_t older = 0;
    std::vector<unsigned char> line;
};

} // namespace ZARV::Jpeg
