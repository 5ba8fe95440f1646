/*
 * Turns a picture into a bead pattern whose cells hold palette symbols. run() loads the picture,
 * turns it upright, loads and filters the palette, sets transparency, crops, and only then lays
 * out the result and measures the beads. From there the cells are either sampled one by one
 * through symbolFor() or filled by dither(), which spreads colour error between neighbours. The
 * steps share image, beads, nearest and result, and several of them replace image in place, so
 * their order matters. nearest has to be rebuilt whenever beads changes.
 */
#include "app/PictureSubcommand.h"

#include "app/BeadList.h"
#include "app/ColorSelection.h"
#include "app/PictureOrientation.h"
#include "app/ResampledPicture.h"
#include "app/RgbPicture.h"
#include "app/ShrinkOnLoad.h"
#include "app/StreamedPicture.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Exception.h"
#include "framework/core/Hyperrectangle.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Signal;
using ZARV::Tuple;
using ZARV::Vector;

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
    processor().addNamed("--transparent-alpha", transparentAlpha);
    processor().addNamed("--pegboard", pegboard.parameter);
    processor().addNamed("--dithering", dithering);
    processor().addNamed("--sharp", sharp);
    processor().addNamed("--perceptual", perceptual);
    processor().addNamed("--only", only);
    processor().addNamed("--exclude", exclude);
    processor().addNamed("--max-colors", maxColors);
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
    if (maxColors.assigned && maxColorsCount.value == 0) {
        std::cerr << "--max-colors: a pattern needs at least 1 colour." << std::endl;
        return 1;
    }
    // Without a pegboard every cell already takes exactly one pixel.
    const bool sharpBoard = sharp.assigned && pegboard.parameter.assigned;

    // Shrinking while decoding, where the picture is only ever resampled to
    // the board: its pixels are not looked at before.
    std::optional<ShrinkOnLoad> shrink;
    // Each excluded option needs the full-size pixels: --sharp averages them,
    // --transparent-position names one by its coordinates, and --crop-transparent tests them one
    // by one.
    if (pegboard.parameter.assigned && !sharp.assigned && !transparentPosition.assigned && !cropTransparent.assigned) {
        // A throwaway board, since the real one is laid out only after the picture has loaded; it
        // supplies the bounds the picture will be fitted to.
        BeadPattern board;
        board.setType(type);
        board.addFilledLayer(Tuple<2, unsigned>(pegboard.size.value, pegboard.size.value), '.');
        if (!board.layer(0).symbols.empty()) {
            std::optional<PictureBox> box;
            if (crop.assigned)
                box = PictureBox{cropX.value, cropY.value, cropWidth.value, cropHeight.value};
            shrink.emplace(Tuple<2, unsigned>(board.layerBounds(0).size), box);
        }
    }
    auto request = std::make_unique<ImageRequest>();
    request->format = picture.value;
    Tuple<2, unsigned> stored;
    if (shrink)
        request->reduction = [&](std::uint32_t width, std::uint32_t height, std::uint32_t orientation) {
            stored = Tuple<2, unsigned>(width, height);
            return shrink->halvings(width, height, orientation);
        };
    // Without a crop the picture may also be resampled as it is decoded.
    std::optional<StreamedPicture> streamed;
    if (shrink && !crop.assigned)
        request->rows = &streamed.emplace(*shrink);
    if (!loadImage(picture.value, *request))
        return 1;
    const PictureOrientation orientation(request->metadata);
    std::uint32_t halvings = 0;
    if (request->metadata.has(ZARV::Image::reductionKey))
        halvings = std::uint32_t(std::stoul(request->metadata.get(ZARV::Image::reductionKey)));
    // An orientation recorded after the frame may allow less than was done.
    if (halvings > 0 && halvings > shrink->halvings(stored[0], stored[1], orientation.code())) {
        // A fresh request has neither reduction nor rows, so the picture is decoded at full size,
        // and halvings back at 0 switches off the reduced-size arithmetic further down.
        request = std::make_unique<ImageRequest>();
        request->format = picture.value;
        if (!loadImage(picture.value, *request))
            return 1;
        halvings = 0;
    }
    const bool resampled = streamed && streamed->taken();
    if (resampled)
        image = streamed->resampled();
    else
        image = takeRgbPicture(*request);
    // Done before the steps that use coordinates, so --crop and --transparent-position address the
    // upright picture.
    orientation.apply(image);
    // The size of the full picture upright, then cropped.
    Tuple<2, unsigned> full = orientation.code() >= 5 ? Tuple<2, unsigned>(stored[1], stored[0]) : stored;
    if (!loadPalette(palette.value, beads))
        return 1;
    if (beads.definedColors().empty()) {
        std::cerr << "palette " << palette.value << " defines no colours" << std::endl;
        return 1;
    }
    if (!keepListedBeads())
        return 1;

    // Has to come before cropping, because --transparent-position counts in the uncropped picture.
    setTransparency();
    // The shrunken picture needs the crop in its own pixels. full is then set to the crop's size
    // in original pixels, so that the scaling below works from the size before shrinking.
    if (crop.assigned && halvings > 0) {
        const PictureBox box = shrink->reducedCrop(halvings);
        cropBox(box.x, box.y, box.width, box.height);
        full = Tuple<2, unsigned>(cropWidth.value, cropHeight.value);
    } else if (crop.assigned) {
        cropBox(cropX.value, cropY.value, cropWidth.value, cropHeight.value);
    }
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
        if (!resampled && !sharpBoard && !result.layer(0).symbols.empty() && width > 0 && height > 0) {
            const Tuple<2, unsigned> t(result.layerBounds(0).size);
            if (t.volume() != 0) {
                // The fitted size comes from the unreduced size where there was a reduction,
                // because halving may round. A 200 by 100 picture on bounds of 28 by 28 gives f as
                // 28 by 14.
                const Tuple<2, unsigned> size = halvings > 0 ? full : Tuple<2, unsigned>(width, height);
                const Tuple<2, unsigned> f(
                    ZARV::scaleToFit(Tuple<2, float>(float(size[0]), float(size[1])), Tuple<2, float>(t)));
                if (f.volume() != 0 && halvings > 0)
                    image = resampledPicture(std::move(image), f,
                                             shrink->reducedPicture(halvings, full, orientation.code()));
                else if (f.volume() != 0)
                    image = resampledPicture(std::move(image), f);
            }
        }
    } else {
        result.addFilledLayer(Tuple<2, unsigned>(width, height), '.');
    }

    measureBeads();

    if (dithering.assigned) {
        if (type != Square) {
            // Refused, so it must not look like success to a caller.
            std::cerr << "Dithering is only supported for square patterns. " << std::endl;
            return 1;
        }
        if (sharpBoard)
            ditherSharpCells();
        else if (pegboard.parameter.assigned)
            ditherBoardCells();
        else
            dither();
    } else {
        const auto sample = [&] { sharpBoard ? sampleSharpCells() : sampleCells(); };
        if (maxColors.assigned) {
            // The same walk twice: first the colours, then the beads chosen for them.
            ColorHistogram cells;
            // While this is set symbolFor() only counts and returns 0, so the counted cells hold
            // symbol 0 until the second walk, which visits the same cells, overwrites them. It has
            // to be null again before that walk.
            countedCells = &cells;
            sample();
            countedCells = nullptr;
            limitBeads(cells);
        }
        sample();
    }
    return savePattern(pattern.value, result) ? 0 : 1;
}

bool PictureSubcommand::readListedBeads(const ZARV::ArgumentProcessor::Parameter& option, const std::string& name,
                                        const std::string& list, std::bitset<256>& listed) const
{
    std::string unknown;
    if (!option.assigned || readBeadList(list, beads, listed, unknown))
        return true;
    std::cerr << name << ": " << unknown << " is not a symbol or code of " << palette.value << std::endl;
    return false;
}

bool PictureSubcommand::keepListedBeads()
{
    if (!only.assigned && !exclude.assigned)
        return true;
    std::bitset<256> listed, excluded;
    if (!readListedBeads(only, "--only", onlyList.value, listed) ||
        !readListedBeads(exclude, "--exclude", excludeList.value, excluded))
        return false;
    // Without --only all 256 symbols start as listed, so --exclude alone subtracts from the whole
    // palette. With both, --only A,B,C and --exclude B leave A and C.
    if (!only.assigned)
        listed.set();
    beads = keptBeads(beads, listed & ~excluded);
    if (beads.definedSymbols().empty()) {
        const char* options = !exclude.assigned ? "--only leaves"
                              : !only.assigned  ? "--exclude leaves"
                                                : "--only and --exclude leave";
        std::cerr << options << " no colour of " << palette.value << std::endl;
        return false;
    }
    return true;
}

// Narrows the palette to the beads chosen for the counted colours. nearest must be set already, as
// the choice uses its distance. When no cell was counted, for instance because all are
// transparent, the beads stay as they are.
void PictureSubcommand::limitBeads(const ColorHistogram& cells)
{
    // Enough colours to follow a photo's shades, few enough to weigh every bead against each.
    constexpr std::size_t histogramColours = 8192;
    if (cells.empty())
        return;
    const ColorSelection selection(cells.entries(histogramColours), beads, nearest->distance());
    std::bitset<256> kept;
    for (std::uint8_t symbol : selection.choose(maxColorsCount.value))
        kept.set(symbol);
    beads = keptBeads(beads, kept);
    // nearest was built from the wider palette and has to be rebuilt. symbolCache can stay:
    // neither counting nor dithering fills it, so it holds no dropped bead.
    measureBeads();
}

void PictureSubcommand::measureBeads()
{
    const Vector<3, float> weights(weightH.value, weightS.value, weightV.value);
    const auto measure = hsvWeights.assigned   ? NearestBead::Measure::Hsv
                         : perceptual.assigned ? NearestBead::Measure::Ciede2000
                                               : NearestBead::Measure::Rgb;
    nearest.emplace(beads, measure, weights);
}

// Counts the pixels dither() will give beads to. Like dither() it leaves out holes by alpha only,
// so the two must change together.
void PictureSubcommand::limitBeadsToPixels()
{
    ColorHistogram cells;
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* pixel = &image.at(Tuple<3, unsigned>(0, x, y));
            if (!(hasAlphaHoles() && isTransparentByAlpha(pixel)))
                cells.add(pixel);
        }
    limitBeads(cells);
}

void PictureSubcommand::setTransparency()
{
    // Without a fourth channel the alpha test stays off, yet transparencySet still records the
    // request: --crop-transparent is then accepted and, unless a colour is set too, finds every
    // pixel opaque.
    alphaTransparency = transparentAlpha.assigned && image.dimensions()[0] >= 4;
    transparencySet = transparentAlpha.assigned;
    Vector<3, float> colour;
    // A given colour wins over a position; a position outside the picture sets no colour
    // criterion.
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
        // floor and ceil widen the box to whole bytes: colour 0.5 with threshold 0.05 spans 114.75
        // to 140.25 and is stored as 114 to 141.
        transparentLow[c] = toByte(std::floor((colour[c] - t) * 255.0f));
        transparentHigh[c] = toByte(std::ceil((colour[c] + t) * 255.0f));
    }
    colourTransparency = transparencySet = true;
}

// Either criterion is enough. By colour, all three channels must lie within the bounds, ends
// included. pixel[3] is read only while alphaTransparency is set, so otherwise three bytes
// suffice.
bool PictureSubcommand::isTransparent(const unsigned char* pixel) const
{
    if (isTransparentByAlpha(pixel))
        return true;
    if (!colourTransparency)
        return false;
    for (unsigned c = 0; c < 3; ++c)
        if (pixel[c] < transparentLow[c] || pixel[c] > transparentHigh[c])
            return false;
    return true;
}

// Replaces image with the box, or throws BoundException when the box reaches outside the picture.
// y counts back from the last stored row: in a picture 100 high, y 10 and height 20 start at
// stored row 70.
void PictureSubcommand::cropBox(std::int64_t x, std::int64_t y, unsigned width, unsigned height)
{
    const Tuple<3, unsigned> dimensions = image.dimensions();
    // Signed 64-bit arithmetic lets a box that is too large come out negative here and be caught
    // below, where unsigned values would wrap round.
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

// Marks the opaque pixels, grows a box around them and crops to it. A picture without a single
// opaque pixel stays as it is.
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
    for (const Point<2, unsigned>& bit :
         opaque.setBits(Hyperrectangle<2, unsigned>(Point<2, unsigned>(), opaque.dimensions()))) {
        const Point<2, int> p{int(bit[0]), int(bit[1])};
        if (!found)
            box = Hyperrectangle<2, int>(p, Tuple<2, int>(1, 1));
        else
            box.include(p);
        found = true;
    }
    // The box is in stored rows, while cropBox() counts y from the last one, so it is converted:
    // height 100, origin 70 and size 20 give y 10.
    if (found)
        cropBox(box.origin[0], std::int64_t(height) - box.origin[1] - box.size[1], unsigned(box.size[0]),
                unsigned(box.size[1]));
}

PictureSubcommand::CellPlacement PictureSubcommand::cellPlacement() const
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    const Hyperrectangle<2, float> placed = result.layerBounds(0);
    // Measured from the first pixel to the last, so a picture 57 wide spans 56.
    const Hyperrectangle<2, float> picture(Point<2, float>(),
                                           Tuple<2, float>(float(width) - 1.0f, float(height) - 1.0f));

    // Q has the layer's aspect ratio and covers the picture. A layer flat on
    // an axis (one row or column of cells) has no ratio there: its cells
    // scale by the other axis and sit on the picture's middle line.
    CellPlacement placement;
    Hyperrectangle<2, float> cover;
    if (placed.size[0] != 0.0f && placed.size[1] != 0.0f) {
        // With bounds of 28 by 28 from origin 0 and a picture of 57 by 29, cover is 56 by 56, the
        // scale 2 and the offsets 0 and -14. The flip below turns y into -2 * y + 42, so rows 7 to
        // 21 fall on the picture.
        cover.size = ZARV::scaleToCover(placed.size, picture.size);
        for (unsigned d = 0; d < 2; ++d)
            placement.scale[d] = cover.size[d] / placed.size[d];
    } else {
        // A single cell is flat on both axes: k stays 0 and the cell lands on the picture's
        // centre.
        float k = 0.0f;
        for (unsigned d = 0; d < 2; ++d)
            if (placed.size[d] != 0.0f)
                k = std::max(k, picture.size[d] / placed.size[d]);
        cover.size = placed.size * k;
        placement.scale[0] = placement.scale[1] = k;
    }
    cover.recentre(picture.centre());
    for (unsigned d = 0; d < 2; ++d)
        placement.offset[d] = cover.origin[d] - placed.origin[d] * placement.scale[d];
    // Pattern y grows upwards, stored rows run from the picture's bottom.
    placement.scale[1] = -placement.scale[1];
    placement.offset[1] = -placement.offset[1] + (float(height) - 1.0f);
    return placement;
}

// Sets x and y even when it returns false; ditherBoardCells() uses that to test one axis at a
// time. The upper bounds are exclusive, so the truncated position is a valid pixel.
bool PictureSubcommand::CellPlacement::onPicture(const Point<2, float>& p, unsigned width, unsigned height, float& x,
                                                 float& y) const
{
    x = scale[0] * p[0] + offset[0];
    y = scale[1] * p[1] + offset[1];
    return x >= 0.0f && x < float(width) && y >= 0.0f && y < float(height);
}

void PictureSubcommand::samplePixel(float x, float y, unsigned sampled, unsigned char* pixel) const
{
    const unsigned channels = image.dimensions()[0], width = image.dimensions()[1], height = image.dimensions()[2];
    const unsigned char* pixels = image.data();
    const std::size_t line = std::size_t(channels) * width;
    // A neighbour beyond the last row or column repeats the edge.
    for (unsigned c = 0; c < sampled; ++c)
        pixel[c] = toByte(bilinear(x, y, [&](unsigned sx, unsigned sy) {
            return float(pixels[std::min(sy, height - 1) * line + std::min(sx, width - 1) * channels + c]);
        }));
}

void PictureSubcommand::sampleCells()
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    const CellPlacement placement = cellPlacement();
    // Red, green, blue and, for the transparency test, alpha.
    const unsigned sampled = std::min(image.dimensions()[0], alphaTransparency ? 4u : 3u);
    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next()) {
        float x, y;
        if (!placement.onPicture(cell.cellPosition(), width, height, x, y))
            continue;
        // Four bytes because isTransparent() reads the alpha byte when alphaTransparency is set.
        unsigned char pixel[4] = {};
        samplePixel(x, y, sampled, pixel);
        if (!isTransparent(pixel))
            cell.symbol() = char(symbolFor(pixel));
    }
}

// Samples the board's cells into a small picture, dithers that in place of the original and puts
// the outcome back on a fresh board. Error thus flows between neighbouring cells rather than
// between source pixels.
void PictureSubcommand::ditherBoardCells()
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    const CellPlacement placement = cellPlacement();
    const Tuple<2, unsigned> board = result.layer(0).size;
    // A square cell's column decides its x on the picture, its row its y, so
    // the cells that sampling fills form one block of columns and rows.
    unsigned from[2] = {board[0], board[1]}, to[2] = {0, 0};
    for (unsigned d = 0; d < 2; ++d)
        for (unsigned i = 0; i < board[d]; ++i) {
            float x, y;
            const Point<2, float> p(d == 0 ? float(i) : 0.0f, d == 1 ? float(i) : 0.0f);
            placement.onPicture(p, width, height, x, y);
            const float at = d == 0 ? x : y, extent = float(d == 0 ? width : height);
            if (at >= 0.0f && at < extent) {
                from[d] = std::min(from[d], i);
                to[d] = i + 1;
            }
        }
    // from starts at the board's size and to at 0, so an axis without a hit gives 0 here instead
    // of wrapping below it.
    const unsigned columns = to[0] > from[0] ? to[0] - from[0] : 0, rows = to[1] > from[1] ? to[1] - from[1] : 0;
    // The block's colours as a picture whose last stored row is its first row of cells.
    const unsigned sampled = std::min(image.dimensions()[0], alphaTransparency ? 4u : 3u);
    Signal<3, unsigned char> cells(Tuple<3, unsigned>(std::max(sampled, 3u), columns, rows));
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned column = 0; column < columns; ++column) {
            float x, y;
            placement.onPicture(Point<2, float>(float(from[0] + column), float(from[1] + row)), width, height, x, y);
            // dither() walks the stored rows from last to first, so the block's first row of cells
            // goes into the last one: with 15 rows, row 0 is stored as 14.
            samplePixel(x, y, sampled, &cells.at(Tuple<3, unsigned>(0, column, rows - 1 - row)));
        }
    image = std::move(cells);
    dither();
    // Copied before clear() drops the layer that dither() has just put in result.
    const PatternLayer block = result.layer(0);
    result.clear();
    result.addFilledLayer(board, '.');
    result.placeSquare(0, block, Tuple<2, unsigned>(from[0], from[1]));
}

void PictureSubcommand::sampleSharpCells()
{
    const SharpSampler sampler = sharpSampler(image);
    Vector<3, unsigned char> key;
    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next())
        if (sampler.cellColor(cell.cellPosition(), key))
            cell.symbol() = char(symbolFor(key.begin()));
}

void PictureSubcommand::ditherSharpCells()
{
    // Moved out because image is about to receive the cells' colours, while the sampler is still
    // needed for placeOnBoard().
    const Signal<3, unsigned char> picture(std::move(image));
    const SharpSampler sampler = sharpSampler(picture);
    Tuple<2, unsigned> first;
    image = sampler.coveredCells(first);
    dither();
    sampler.placeOnBoard(result, first);
}

// The callback captures this object, so the sampler must not outlive it; transparency has to be
// set beforehand.
SharpSampler PictureSubcommand::sharpSampler(const Signal<3, unsigned char>& picture) const
{
    return SharpSampler(picture, result, [this](const unsigned char* pixel) { return isTransparent(pixel); });
}

// Searches once per distinct colour; later cells with the same bytes are answered from
// symbolCache. In counting mode the cache stays untouched and the 0 is only a placeholder.
std::uint8_t PictureSubcommand::symbolFor(const unsigned char* rgb)
{
    if (countedCells) {
        countedCells->add(rgb);
        return 0;
    }
    const std::uint32_t key = SymbolCache::key(rgb);
    std::uint8_t symbol;
    if (!symbolCache.find(key, symbol)) {
        symbol = (*nearest)(ZARV::Color(float(rgb[0]) / 255.0f, float(rgb[1]) / 255.0f, float(rgb[2]) / 255.0f));
        symbolCache.set(key, symbol);
    }
    return symbol;
}

// Error diffusion: each pixel's colour is corrected by shares of the errors its handled neighbours
// left, then the nearest bead is taken and the new error kept. The single buffer row serves two
// lines: entries from x - 1 on still hold the previous line until the current pixel has read them.
// result ends up with one cell per pixel.
void PictureSubcommand::dither()
{
    if (maxColors.assigned)
        limitBeadsToPixels();
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    // The sharp cells' colours come without alpha.
    const bool alphaHoles = hasAlphaHoles();
    std::string symbols;
    std::vector<Vector<3, float>> row(width);
    Vector<3, float> error;
    for (unsigned y = height; width > 0 && y-- > 0;) {
        // A pixel's error is stored one step late, so the last column's error of the previous line
        // is still in error and is stored here. The loop's width check keeps the index in range.
        row[width - 1] = error;
        error = Vector<3, float>();
        for (unsigned x = 0; x < width; ++x) {
            Vector<3, float> wanted = error * (7.0f / 16.0f);
            if (x >= 1)
                wanted += row[x - 1] * (3.0f / 16.0f);
            wanted += row[x] * (5.0f / 16.0f);
            if (x + 1 < width)
                wanted += row[x + 1] * (1.0f / 16.0f);
            const unsigned char* pixel = &image.at(Tuple<3, unsigned>(0, x, y));
            if (x >= 1)
                row[x - 1] = error;
            // A hole takes no bead and passes no error on: what flowed into it is dropped.
            if (alphaHoles && isTransparentByAlpha(pixel)) {
                symbols.push_back('.');
                error = Vector<3, float>();
                continue;
            }
            for (unsigned c = 0; c < 3; ++c)
                wanted[c] += float(pixel[c]) / 255.0f;
            // Asks nearest directly: wanted is not a byte colour and may leave the range 0 to 1,
            // so symbolFor() and its cache do not fit.
            const std::uint8_t symbol = (*nearest)(ZARV::Color(wanted));
            symbols.push_back(char(symbol));
            // If a channel wanted 0.6 and the bead has 1.0, the error is -0.4 and the next pixel
            // is pulled down by 0.4 * 7/16 = 0.175.
            error = wanted - Vector<3, float>(beads.colorOf(symbol).rgb);
        }
    }
    result.clear();
    result.addLayer(Tuple<2, unsigned>(width, height), symbols);
}

} // namespace Quilto
