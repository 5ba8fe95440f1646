// The resampling in the picture's own layout, whole and from streamed rows,
// against the simple form it replaced, which reorders the picture into
// channel planes and back.
#include "app/picture/ResampledPicture.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>

using ZARV::Signal;
using ZARV::Tuple;

namespace {

// The reference: one plane at a time, one line at a time.
void referenceHalveLine(const unsigned char* in, std::size_t inStride, unsigned count, unsigned char* out,
                        std::size_t outStride)
{
    auto at = [&](unsigned i) { return unsigned(in[i * inStride]); };
    const unsigned n = count / 2;
    if (n == 1) {
        out[0] = count >= 3 ? (6 * at(0) + 4 * at(1) + at(2)) / 11 : (6 * at(0) + 4 * at(1)) / 10;
        return;
    }
    out[0] = (6 * at(0) + 4 * at(1) + at(2)) / 11;
    for (unsigned i = 1; i + 1 < n; ++i)
        out[i * outStride] =
            (at(2 * i - 2) + 4 * at(2 * i - 1) + 6 * at(2 * i) + 4 * at(2 * i + 1) + at(2 * i + 2)) / 16;
    out[(n - 1) * outStride] = (at(2 * n - 4) + 4 * at(2 * n - 3) + 6 * at(2 * n - 2)) / 11;
}

void referenceHalve(Signal<3, unsigned char>& planes, unsigned axis)
{
    const Tuple<3, unsigned> in = planes.dimensions();
    Tuple<3, unsigned> size = in;
    size[axis] /= 2;
    Signal<3, unsigned char> out(size);
    const std::size_t inPlane = std::size_t(in[0]) * in[1], outPlane = std::size_t(size[0]) * size[1];
    for (unsigned c = 0; c < in[2]; ++c) {
        const unsigned char* source = planes.data() + c * inPlane;
        unsigned char* target = out.data() + c * outPlane;
        if (axis == 0)
            for (unsigned y = 0; y < in[1]; ++y)
                referenceHalveLine(source + std::size_t(y) * in[0], 1, in[0], target + std::size_t(y) * size[0], 1);
        else
            for (unsigned x = 0; x < in[0]; ++x)
                referenceHalveLine(source + x, in[0], in[1], target + x, size[0]);
    }
    planes = std::move(out);
}

float referenceCoordinate(unsigned i, float step, unsigned extent, unsigned n)
{
    const float last = float(extent) - 1.0f;
    return n == 1 ? last * 0.5f : std::min(float(i) * step, last);
}

Signal<3, unsigned char> reference(const Signal<3, unsigned char>& image, const Tuple<2, unsigned>& target)
{
    Signal<3, unsigned char> planes;
    planes.assign(image);
    planes.reorder(Tuple<3, unsigned>(1, 2, 0));
    while (planes.dimensions()[0] >= 2 * target[0] && planes.dimensions()[1] >= 2 * target[1]) {
        if (planes.dimensions()[2] > 4)
            throw ZARV::SupportException("more than 4 channels");
        referenceHalve(planes, 0);
        referenceHalve(planes, 1);
    }
    const unsigned width = planes.dimensions()[0], height = planes.dimensions()[1], channels = planes.dimensions()[2];
    const float sx = target[0] == 1 ? 0.0f : (float(width) - 1.0f) * (1.0f / float(target[0] - 1));
    const float sy = target[1] == 1 ? 0.0f : (float(height) - 1.0f) * (1.0f / float(target[1] - 1));
    Signal<3, unsigned char> out(Tuple<3, unsigned>(target[0], target[1], channels));
    for (unsigned c = 0; c < channels; ++c) {
        auto sample = [&](unsigned x, unsigned y) {
            return x < width && y < height ? float(planes.at(Tuple<3, unsigned>(x, y, c))) : 0.0f;
        };
        for (unsigned y = 0; y < target[1]; ++y)
            for (unsigned x = 0; x < target[0]; ++x)
                out.at(Tuple<3, unsigned>(x, y, c)) =
                    Quilto::toByte(Quilto::bilinear(referenceCoordinate(x, sx, width, target[0]),
                                                    referenceCoordinate(y, sy, height, target[1]), sample));
    }
    out.reorder(Tuple<3, unsigned>(2, 0, 1));
    return out;
}

Signal<3, unsigned char> noise(unsigned channels, unsigned width, unsigned height, std::uint32_t seed)
{
    Signal<3, unsigned char> picture(Tuple<3, unsigned>(channels, width, height));
    for (unsigned char& sample : picture) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<unsigned char>(seed >> 24);
    }
    return picture;
}

void expectReferenceBytes(unsigned channels, unsigned width, unsigned height, const Tuple<2, unsigned>& target,
                          std::uint32_t seed)
{
    const Signal<3, unsigned char> picture = noise(channels, width, height, seed);
    const Signal<3, unsigned char> expected = reference(picture, target);
    Signal<3, unsigned char> copy;
    copy.assign(picture);
    const Signal<3, unsigned char> resampled = Quilto::resampledPicture(std::move(copy), target);
    ASSERT_EQ(resampled.dimensions(), expected.dimensions());
    EXPECT_TRUE(std::equal(resampled.begin(), resampled.end(), expected.begin()))
        << width << "x" << height << " to " << target[0] << "x" << target[1] << ", " << channels << " channels";
    // The same from rows that come one at a time, last first.
    Quilto::HalvingStream stream(picture.dimensions(), target);
    const std::size_t line = std::size_t(channels) * width;
    for (unsigned row = height; row-- > 0;)
        stream.take(picture.data() + row * line);
    const Signal<3, unsigned char> streamed = stream.resampled();
    ASSERT_EQ(streamed.dimensions(), expected.dimensions());
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), expected.begin()))
        << "streamed " << width << "x" << height << " to " << target[0] << "x" << target[1] << ", " << channels
        << " channels";
}

} // namespace

TEST(ResampledPictureTest, MatchesThePlaneByPlaneForm)
{
    const struct {
        unsigned width, height, targetWidth, targetHeight;
    } sizes[] = {
        {1, 1, 1, 1},       {2, 8, 1, 4},     {3, 12, 1, 4},   {4, 4, 2, 2},     {5, 5, 2, 2},       {9, 7, 4, 3},
        {17, 3, 8, 1},      {31, 15, 28, 14}, {64, 48, 7, 5},  {101, 37, 11, 4}, {100, 100, 50, 50}, {10, 20, 30, 40},
        {257, 129, 29, 14}, {6, 6, 5, 5},     {1000, 3, 9, 1}, {68, 4, 34, 2},   {69, 70, 34, 35},   {70, 6, 35, 3},
    };
    std::uint32_t seed = 7;
    for (const auto& s : sizes)
        for (unsigned channels = 1; channels <= 4; ++channels)
            expectReferenceBytes(channels, s.width, s.height, Tuple<2, unsigned>(s.targetWidth, s.targetHeight),
                                 ++seed);
}

// Rows are shared out among threads by the output samples a row holds: one
// channel of 512 pixels halves into rows of 256, of which `rows` make a
// thread's share, and two shares are needed for a second thread. Sizes
// just below and above two shares, at four, odd ones that leave a row over,
// pictures one pixel wide once halved or from the start, whose shares are
// far taller, and a blend without halving cross the split.
TEST(ResampledPictureTest, MatchesThePlaneByPlaneFormAcrossThreads)
{
    const unsigned rows = unsigned(Quilto::RESAMPLE_SAMPLES_PER_THREAD / 256);
    const struct {
        unsigned width, height, targetWidth, targetHeight;
    } sizes[] = {
        {512, 4 * rows - 1, 1, 1},
        {512, 4 * rows, 7, 3},
        {513, 4 * rows + 3, 255, 1},
        {512, 8 * rows + 2, 64, 5},
        {511, 8 * rows - 1, 100, 9},
        {3, 1024 * rows + 1, 1, 7},
        {2, 1024 * rows - 2, 1, 1},
        {256, 4 * rows, 256, 4 * rows - 1},
        {1, 1024 * rows, 1, 1024 * rows - 3},
    };
    std::uint32_t seed = 70;
    for (const auto& s : sizes)
        for (unsigned channels : {1u, 3u})
            expectReferenceBytes(channels, s.width, s.height, Tuple<2, unsigned>(s.targetWidth, s.targetHeight),
                                 ++seed);
}

TEST(ResampledPictureTest, HalvingMoreThanFourChannelsIsRefused)
{
    EXPECT_THROW(Quilto::resampledPicture(noise(5, 8, 8, 1), Tuple<2, unsigned>(2, 2)), ZARV::SupportException);
    // Without channels there is nothing to refuse.
    EXPECT_EQ(Quilto::resampledPicture(noise(0, 8, 8, 1), Tuple<2, unsigned>(2, 2)).dimensions(),
              (Tuple<3, unsigned>(0, 2, 2)));
    // Without a halving step five channels are only blended.
    EXPECT_EQ(Quilto::resampledPicture(noise(5, 3, 3, 1), Tuple<2, unsigned>(2, 2)).dimensions(),
              (Tuple<3, unsigned>(5, 2, 2)));
}
