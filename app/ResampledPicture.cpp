#include "app/ResampledPicture.h"

#include "framework/core/Exception.h"

#include <algorithm>

namespace Quilto {

using ZARV::Signal;
using ZARV::Tuple;

namespace {

// Halves count taps spaced stride apart into count / 2 (count at least 2)
// with the binomial kernel 1 4 6 4 1, each tap being lanes adjacent samples
// that are filtered alike. A single output, which the kernel's two ends
// cannot both give, takes the first end's taps that exist.
void halveTaps(const unsigned char* in, std::size_t stride, unsigned count, unsigned char* out, std::size_t lanes)
{
    auto at = [&](unsigned i, std::size_t lane) { return unsigned(in[i * stride + lane]); };
    const unsigned n = count / 2;
    if (n == 1) {
        for (std::size_t l = 0; l < lanes; ++l)
            out[l] = count >= 3 ? (6 * at(0, l) + 4 * at(1, l) + at(2, l)) / 11 : (6 * at(0, l) + 4 * at(1, l)) / 10;
        return;
    }
    for (std::size_t l = 0; l < lanes; ++l)
        out[l] = (6 * at(0, l) + 4 * at(1, l) + at(2, l)) / 11;
    for (unsigned i = 1; i + 1 < n; ++i)
        for (std::size_t l = 0; l < lanes; ++l)
            out[i * stride + l] =
                (at(2 * i - 2, l) + 4 * at(2 * i - 1, l) + 6 * at(2 * i, l) + 4 * at(2 * i + 1, l) + at(2 * i + 2, l)) / 16;
    for (std::size_t l = 0; l < lanes; ++l)
        out[(n - 1) * stride + l] = (at(2 * n - 4, l) + 4 * at(2 * n - 3, l) + 6 * at(2 * n - 2, l)) / 11;
}

// Halves the width (axis 1) or the height (axis 2): a row's pixels are taps
// of channel lanes, a picture's rows are taps of whole-row lanes.
Signal<3, unsigned char> halved(const Signal<3, unsigned char>& picture, unsigned axis)
{
    const Tuple<3, unsigned> in = picture.dimensions();
    Tuple<3, unsigned> size = in;
    size[axis] /= 2;
    Signal<3, unsigned char> out(size);
    const std::size_t channels = in[0], line = channels * in[1], outLine = channels * size[1];
    if (axis == 1)
        for (unsigned y = 0; y < in[2]; ++y)
            halveTaps(picture.data() + y * line, channels, in[1], out.data() + y * outLine, channels);
    else
        halveTaps(picture.data(), line, in[2], out.data(), line);
    return out;
}

// Output i of n samples from an input of extent: the first and last outputs
// fall on the first and last inputs; a single output takes the middle. The
// product can round past the last input, which would blend it with black.
float resampleCoordinate(unsigned i, float step, unsigned extent, unsigned n)
{
    const float last = float(extent) - 1.0f;
    return n == 1 ? last * 0.5f : std::min(float(i) * step, last);
}

} // namespace

Signal<3, unsigned char> resampledPicture(Signal<3, unsigned char> picture, const Tuple<2, unsigned>& target)
{
    while (picture.dimensions()[1] >= 2 * target[0] && picture.dimensions()[2] >= 2 * target[1]) {
        if (picture.dimensions()[0] > 4)
            throw ZARV::SupportException("more than 4 channels");
        picture = halved(picture, 1);
        picture = halved(picture, 2);
    }

    const unsigned channels = picture.dimensions()[0], width = picture.dimensions()[1], height = picture.dimensions()[2];
    const float sx = target[0] == 1 ? 0.0f : (float(width) - 1.0f) * (1.0f / float(target[0] - 1));
    const float sy = target[1] == 1 ? 0.0f : (float(height) - 1.0f) * (1.0f / float(target[1] - 1));
    Signal<3, unsigned char> out(Tuple<3, unsigned>(channels, target[0], target[1]));
    unsigned char* sample = out.data();
    for (unsigned y = 0; y < target[1]; ++y) {
        const float v = resampleCoordinate(y, sy, height, target[1]);
        for (unsigned x = 0; x < target[0]; ++x) {
            const float u = resampleCoordinate(x, sx, width, target[0]);
            for (unsigned c = 0; c < channels; ++c)
                *sample++ = toByte(bilinear(u, v, [&](unsigned px, unsigned py) {
                    return px < width && py < height ? float(picture.at(Tuple<3, unsigned>(c, px, py))) : 0.0f;
                }));
        }
    }
    return out;
}

} // namespace Quilto
