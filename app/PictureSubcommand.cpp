#include "app/PictureSubcommand.h"

#include "app/RgbPicture.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Exception.h"
#include "framework/core/Hyperrectangle.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Signal;
using ZARV::Tuple;
using ZARV::Vector;

namespace {

unsigned char toByte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f)); }

// Bilinear blend of the four samples around (x, y), x and y not negative.
template <class Sample>
float bilinear(float x, float y, Sample p)
{
    const float x0 = std::floor(x), y0 = std::floor(y);
    const float fx = x - x0, fy = y - y0;
    const unsigned ix = unsigned(x0), iy = unsigned(y0);
    return (1.0f - fy) * ((1.0f - fx) * p(ix, iy) + fx * p(ix + 1, iy)) +
           fy * ((1.0f - fx) * p(ix, iy + 1) + fx * p(ix + 1, iy + 1));
}

// Halves a line of count samples (at least 2) spaced stride apart with the
// binomial kernel 1 4 6 4 1. A single output, which the kernel's two ends
// cannot both give, takes the first end's taps that exist.
void halveLine(const unsigned char* in, std::size_t inStride, unsigned count, unsigned char* out,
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
        out[i * outStride] = (at(2 * i - 2) + 4 * at(2 * i - 1) + 6 * at(2 * i) + 4 * at(2 * i + 1) + at(2 * i + 2)) / 16;
    out[(n - 1) * outStride] = (at(2 * n - 4) + 4 * at(2 * n - 3) + 6 * at(2 * n - 2)) / 11;
}

// Halves the width (axis 0) or the height (axis 1) of every plane of a
// (width, height, planes) signal.
void halve(Signal<3, unsigned char>& planes, unsigned axis)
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
                halveLine(source + std::size_t(y) * in[0], 1, in[0], target + std::size_t(y) * size[0], 1);
        else
            for (unsigned x = 0; x < in[0]; ++x)
                halveLine(source + x, in[0], in[1], target + x, size[0]);
    }
    planes = std::move(out);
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

PictureSubcommand::PictureSubcommand() : QuiltoSubcommand("picture", "Generate pattern from a picture and palette.")
{
    crop.values.insert(crop.values.end(), {&cropY, &cropWidth, &cropHeight});
    hsvWeights.values.insert(hsvWeights.values.end(), {&weightS, &weightV});
    transparentPosition.values.push_back(&positionY);
    processor().addPositional(pictureParameter);
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addNamed("--crop", crop);
    processor().addNamed("--crop-transparent", cropTransparent);
    processor().addNamed("--hsv-weights", hsvWeights);
    processor().addNamed("--transparent-color", transparentColor.parameter);
    processor().addNamed("--transparent-threshold", transparentThresholdParameter);
    processor().addNamed("--transparent-position", transparentPosition);
    processor().addNamed("--pegboard", pegboard.parameter);
    processor().addNamed("--dithering", dithering);
    processor().addNamed("--sharp", sharp);
    processor().addNamed("--perceptual", perceptual);
}

std::int32_t PictureSubcommand::run()
{
    if (overwritesInput(pattern.value, {picture.value, palette.value}))
        return 1;
    PatternType type = Square;
    if (pegboard.parameter.assigned && !pegboard.patternType(type))
        return 1;
    if (perceptual.assigned && hsvWeights.assigned) {
        std::cerr << "Perceptual color distance and HSV weights exclude each other." << std::endl;
        return 1;
    }
    // Without a pegboard every cell already takes exactly one pixel.
    const bool sharpBoard = sharp.assigned && pegboard.parameter.assigned;

    ImageRequest request;
    request.format = picture.value;
    if (!loadImage(picture.value, request))
        return 1;
    image = rgbPicture(request);
    if (!loadPalette(palette.value, beads))
        return 1;

    setTransparency();
    if (crop.assigned)
        cropBox(cropX.value, cropY.value, cropWidth.value, cropHeight.value);
    if (cropTransparent.assigned) {
        if (!transparencySet) {
            std::cerr << "Transparency crop set without transparency criteria." << std::endl;
            return 1;
        }
        cropTransparentBorders();
    }

    result.setType(type);
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    if (pegboard.parameter.assigned) {
        result.addFilledLayer(Tuple<2, unsigned>(pegboard.size.value, pegboard.size.value), '.');
        // A layer without cells has no bounding box to fit, an empty picture
        // nothing to scale; sharp cells average the picture as it is.
        if (!sharpBoard && !result.layer(0).symbols.empty() && width > 0 && height > 0) {
            const Tuple<2, unsigned> t(result.layerBounds(0).size);
            if (t.volume() != 0) {
                const Tuple<2, unsigned> f(
                    ZARV::scaleToFit(Tuple<2, float>(float(width), float(height)), Tuple<2, float>(t)));
                if (f.volume() != 0)
                    resample(f);
            }
        }
    } else {
        result.addFilledLayer(Tuple<2, unsigned>(width, height), '.');
    }

    if (hsvWeights.assigned) {
        distance = ZARV::hsvDistance(Vector<3, float>(weightH.value, weightS.value, weightV.value));
    } else if (perceptual.assigned) {
        std::vector<ZARV::Color> colours;
        for (unsigned s = 0; s < 256; ++s)
            if (!beads.isFree(std::uint8_t(s)))
                colours.push_back(beads.colorOf(std::uint8_t(s)));
        distance = ZARV::ciede2000Distance(colours);
    } else {
        distance = ZARV::rgbDistance;
    }

    if (dithering.assigned) {
        if (type != Square) {
            // Refused, so it must not look like success to a caller.
            std::cerr << "Dithering is only supported for square patterns. " << std::endl;
            return 1;
        }
        if (sharpBoard)
            ditherSharpCells();
        else
            dither();
    } else if (sharpBoard) {
        sampleSharpCells();
    } else {
        sampleCells();
    }
    return savePattern(pattern.value, result) ? 0 : 1;
}

void PictureSubcommand::setTransparency()
{
    Vector<3, float> colour;
    if (transparentColor.parameter.assigned) {
        colour = Vector<3, float>(transparentColor.toColor().rgb);
    } else if (transparentPosition.assigned && positionX.value < image.dimensions()[1] &&
               positionY.value < image.dimensions()[2]) {
        for (unsigned c = 0; c < 3; ++c)
            colour[c] = float(image.at(Tuple<3, unsigned>(c, positionX.value, positionY.value))) / 255.0f;
    } else {
        return;
    }
    const float t = transparentThreshold.value;
    for (unsigned c = 0; c < 3; ++c) {
        transparentLow[c] = toByte(std::floor((colour[c] - t) * 255.0f));
        transparentHigh[c] = toByte(std::ceil((colour[c] + t) * 255.0f));
    }
    transparencySet = true;
}

bool PictureSubcommand::isTransparent(const unsigned char* pixel) const
{
    if (!transparencySet)
        return false;
    for (unsigned c = 0; c < 3; ++c)
        if (pixel[c] < transparentLow[c] || pixel[c] > transparentHigh[c])
            return false;
    return true;
}

void PictureSubcommand::cropBox(std::int64_t x, std::int64_t y, unsigned width, unsigned height)
{
    const Tuple<3, unsigned> dimensions = image.dimensions();
    const std::int64_t first[2] = {x, std::int64_t(dimensions[2]) - y - height};
    const std::int64_t last[2] = {std::int64_t(dimensions[1]) - width, std::int64_t(dimensions[2]) - height};
    for (unsigned axis = 0; axis < 2; ++axis) {
        if (first[axis] < 0)
            throw ZARV::BoundException<int>(int(first[axis]), 0);
        if (first[axis] > last[axis])
            throw ZARV::BoundException<int>(int(first[axis]), int(last[axis]));
    }
    const unsigned channels = dimensions[0];
    Signal<3, unsigned char> region(Tuple<3, unsigned>(channels, width, height));
    for (unsigned row = 0; row < height; ++row) {
        const unsigned char* source = &image.at(Tuple<3, unsigned>(0, unsigned(first[0]), unsigned(first[1]) + row));
        std::copy_n(source, std::size_t(channels) * width, region.data() + std::size_t(channels) * width * row);
    }
    image = std::move(region);
}

void PictureSubcommand::cropTransparentBorders()
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    ZARV::BinarySignal<2, unsigned> opaque(Tuple<2, unsigned>(width, height));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            if (!isTransparent(&image.at(Tuple<3, unsigned>(0, x, y))))
                opaque.set(Tuple<2, unsigned>(x, y), true);

    bool found = false;
    Hyperrectangle<2, int> box;
    for (const Point<2, unsigned>& bit : opaque.setBits(Hyperrectangle<2, unsigned>(Point<2, unsigned>(), opaque.dimensions()))) {
        const Point<2, int> p{int(bit[0]), int(bit[1])};
        if (!found)
            box = Hyperrectangle<2, int>(p, Tuple<2, int>(1, 1));
        else
            box.include(p);
        found = true;
    }
    if (found)
        cropBox(box.origin[0], std::int64_t(height) - box.origin[1] - box.size[1], unsigned(box.size[0]),
                unsigned(box.size[1]));
}

void PictureSubcommand::resample(const Tuple<2, unsigned>& target)
{
    Signal<3, unsigned char> planes;
    planes.assign(image);
    planes.reorder(Tuple<3, unsigned>(1, 2, 0));
    while (planes.dimensions()[0] >= 2 * target[0] && planes.dimensions()[1] >= 2 * target[1]) {
        if (planes.dimensions()[2] > 4)
            throw ZARV::SupportException("more than 4 channels");
        halve(planes, 0);
        halve(planes, 1);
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
                out.at(Tuple<3, unsigned>(x, y, c)) = toByte(bilinear(resampleCoordinate(x, sx, width, target[0]),
                                                                      resampleCoordinate(y, sy, height, target[1]), sample));
    }
    out.reorder(Tuple<3, unsigned>(2, 0, 1));
    image = std::move(out);
}

void PictureSubcommand::sampleCells()
{
    const unsigned channels = image.dimensions()[0], width = image.dimensions()[1], height = image.dimensions()[2];
    const Hyperrectangle<2, float> placed = result.layerBounds(0);
    const Hyperrectangle<2, float> picture(Point<2, float>(), Tuple<2, float>(float(width) - 1.0f, float(height) - 1.0f));

    // Q has the layer's aspect ratio and covers the picture. A layer flat on
    // an axis (one row or column of cells) has no ratio there: its cells
    // scale by the other axis and sit on the picture's middle line.
    float scale[2];
    Hyperrectangle<2, float> cover;
    if (placed.size[0] != 0.0f && placed.size[1] != 0.0f) {
        cover.size = ZARV::scaleToCover(placed.size, picture.size);
        for (unsigned d = 0; d < 2; ++d)
            scale[d] = cover.size[d] / placed.size[d];
    } else {
        float k = 0.0f;
        for (unsigned d = 0; d < 2; ++d)
            if (placed.size[d] != 0.0f)
                k = std::max(k, picture.size[d] / placed.size[d]);
        cover.size = placed.size * k;
        scale[0] = scale[1] = k;
    }
    cover.recentre(picture.centre());
    float offset[2];
    for (unsigned d = 0; d < 2; ++d)
        offset[d] = cover.origin[d] - placed.origin[d] * scale[d];
    // Pattern y grows upwards, stored rows run from the picture's bottom.
    scale[1] = -scale[1];
    offset[1] = -offset[1] + (float(height) - 1.0f);

    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next()) {
        const Point<2, float> p = cell.cellPosition();
        const float x = scale[0] * p[0] + offset[0], y = scale[1] * p[1] + offset[1];
        if (!(x >= 0.0f && x < float(width) && y >= 0.0f && y < float(height)))
            continue;
        Vector<3, unsigned char> key;
        for (unsigned c = 0; c < 3 && c < channels; ++c)
            key[c] = toByte(bilinear(x, y, [&](unsigned sx, unsigned sy) {
                return float(image.mirroredAt(Tuple<3, unsigned>(c, sx, sy)));
            }));
        if (!isTransparent(key.begin()))
            cell.symbol() = char(symbolFor(key));
    }
}

void PictureSubcommand::sampleSharpCells()
{
    const SharpSampler sampler = sharpSampler(image);
    Vector<3, unsigned char> key;
    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next())
        if (sampler.cellColor(cell.cellPosition(), key))
            cell.symbol() = char(symbolFor(key));
}

void PictureSubcommand::ditherSharpCells()
{
    const Signal<3, unsigned char> picture(std::move(image));
    const SharpSampler sampler = sharpSampler(picture);
    Tuple<2, unsigned> first;
    image = sampler.coveredCells(first);
    dither();
    sampler.placeOnBoard(result, first);
}

SharpSampler PictureSubcommand::sharpSampler(const Signal<3, unsigned char>& picture) const
{
    return SharpSampler(picture, result, [this](const unsigned char* pixel) { return isTransparent(pixel); });
}

std::uint8_t PictureSubcommand::symbolFor(const Vector<3, unsigned char>& key)
{
    auto cached = symbolCache.find(key);
    if (cached == symbolCache.end()) {
        const ZARV::Color colour(float(key[0]) / 255.0f, float(key[1]) / 255.0f, float(key[2]) / 255.0f);
        cached = symbolCache.emplace(key, beads.nearest(colour, distance)).first;
    }
    return cached->second;
}

void PictureSubcommand::dither()
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    std::string symbols;
    std::vector<Vector<3, float>> row(width);
    Vector<3, float> error;
    for (unsigned y = height; width > 0 && y-- > 0;) {
        row[width - 1] = error;
        error = Vector<3, float>();
        for (unsigned x = 0; x < width; ++x) {
            Vector<3, float> wanted = error * (7.0f / 16.0f);
            if (x >= 1)
                wanted += row[x - 1] * (3.0f / 16.0f);
            wanted += row[x] * (5.0f / 16.0f);
            if (x + 1 < width)
                wanted += row[x + 1] * (1.0f / 16.0f);
            for (unsigned c = 0; c < 3; ++c)
                wanted[c] += float(image.at(Tuple<3, unsigned>(c, x, y))) / 255.0f;
            const std::uint8_t symbol = beads.nearest(ZARV::Color(wanted), distance);
            symbols.push_back(char(symbol));
            if (x >= 1)
                row[x - 1] = error;
            error = wanted - Vector<3, float>(beads.colorOf(symbol).rgb);
        }
    }
    result.clear();
    result.addLayer(Tuple<2, unsigned>(width, height), symbols);
}

} // namespace Quilto
