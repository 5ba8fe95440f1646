#pragma once

// A picture like the show command draws: a square board of anti-aliased
// beads on a grey background, the colours in patches as pictures give them,
// some pegs empty. Fixed seed, so every call draws the same.

#include "framework/image/ImageCanvas.h"
#include "framework/stream/Buffer.h"

#include <cmath>
#include <cstdint>

namespace ShowLike {

struct Image {
    ZARV::Image::ImageMetadata metadata;
    ZARV::IncrementalBuffer pixels;
};

inline Image draw(uint32_t cells, float beadSize)
{
    const float pitch = 1.25f * beadSize;
    const uint32_t size = uint32_t(std::ceil(float(cells + 1) * pitch));
    Image image{ZARV::Image::ImageMetadata(size, size, 3, 24),
                ZARV::IncrementalBuffer(size * size * 3, size * size * 3)};
    ZARV::Image::ImageCanvas canvas(image.pixels, image.metadata);
    canvas.fill(ZARV::Color(0.5f, 0.5f, 0.5f));
    const ZARV::Color colours[] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.6f, 0.2f},  {0.1f, 0.2f, 0.8f}, {1.0f, 1.0f, 1.0f},
                                   {0.0f, 0.0f, 0.0f}, {0.95f, 0.8f, 0.1f}, {0.6f, 0.3f, 0.1f}, {0.8f, 0.5f, 0.7f}};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    const ZARV::Hyperrectangle<2, int> bounds({0, 0}, {int(size), int(size)});
    for (uint32_t j = 0; j < cells; ++j) {
        for (uint32_t i = 0; i < cells; ++i) {
            // Patches of about eight cells, with a stray bead now and then.
            uint32_t colour = ((i / 8) * 7 + (j / 8) * 3 + (i / 8) * (j / 8)) % 9;
            if (next() % 16 == 0) {
                colour = next() % 9;
            }
            if (colour == 8) {
                continue; // an empty peg
            }
            ZARV::CoverageShape shape;
            shape.addEllipse(
                ZARV::Hyperellipsoid<2, float>({pitch * (float(i) + 1.0f), float(size) - pitch * (float(j) + 1.0f)},
                                               {0.5f * beadSize, 0.5f * beadSize}));
            shape.clip(bounds);
            canvas.draw(shape, colours[colour]);
        }
    }
    return image;
}

} // namespace ShowLike
