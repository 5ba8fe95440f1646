/*
 * Recovers the small sprite from a picture enlarged by repeating pixels. The block side is the
 * greatest common divisor of both picture sides and the positions where the colour changes between
 * neighbours. A side found that way is a fitting k for taking one pixel from each block.
 */
#include "app/picture/SpriteBlocks.h"

#include <cstring>
#include <numeric>

namespace Quilto {

using ZARV::Signal;
using ZARV::Tuple;

unsigned spriteBlockSize(const Signal<3, unsigned char>& picture)
{
    const unsigned channels = picture.dimensions()[0], width = picture.dimensions()[1],
                   height = picture.dimensions()[2];
    if (width == 0 || height == 0)
        return 1;
    const auto pixel = [&](unsigned x, unsigned y) { return &picture.at(Tuple<3, unsigned>(0, x, y)); };
    const auto same = [&](const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, channels) == 0; };
    // Every change of colour must fall on a block edge.
    unsigned k = std::gcd(width, height);
    bool changes = false;
    for (unsigned y = 0; y < height && k > 1; ++y)
        for (unsigned x = 0; x < width && k > 1; ++x) {
            if (x > 0 && !same(pixel(x, y), pixel(x - 1, y))) {
                // A 12 × 8 picture starts with k = 4; a change at x = 6 lowers it to 2, and one at
                // x = 3 then to 1, which ends both loops.
                k = std::gcd(k, x);
                changes = true;
            }
            if (y > 0 && !same(pixel(x, y), pixel(x, y - 1))) {
                k = std::gcd(k, y);
                changes = true;
            }
        }
    // Without a change k is still the common divisor of the sides, which says nothing about
    // blocks.
    return changes ? k : 1;
}

Signal<3, unsigned char> spriteOfBlocks(const Signal<3, unsigned char>& picture, unsigned k)
{
    // k must not be 0; columns and rows past the last whole block are dropped.
    const unsigned channels = picture.dimensions()[0], width = picture.dimensions()[1] / k,
                   height = picture.dimensions()[2] / k;
    Signal<3, unsigned char> sprite(Tuple<3, unsigned>(channels, width, height));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < channels; ++c)
                sprite.at(Tuple<3, unsigned>(c, x, y)) = picture.at(Tuple<3, unsigned>(c, x * k, y * k));
    return sprite;
}

} // namespace Quilto
