/*
 * Turns one picture into a bead pattern: each cell gets the nearest bead of a palette, or keeps
 * '.' where no bead goes. run() calls the stages in a fixed order, and they hand their work on
 * through members: image is replaced by cropped or resampled pictures, beads narrows as choices
 * are applied, and result holds the layer being filled. nearest is built from beads, so a step
 * that narrows beads later must build it again. The last stored row of a picture is its top and
 * goes to cell row 0, which is why several steps flip y.
 */
#include "app/engine/PictureJob.h"

#include "app/picture/BeadList.h"
#include "app/picture/ColorSelection.h"
#include "app/picture/PatternCleanup.h"
#include "app/picture/PictureOrientation.h"
#include "app/picture/ResampledPicture.h"
#include "app/picture/RgbPicture.h"
#include "app/picture/SpriteBlocks.h"
#include "app/picture/StreamedPicture.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Exception.h"
#include "framework/core/Hyperrectangle.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Quilto {

using ZARV::Hyperrectangle;
using ZARV::Point;
using ZARV::Signal;
using ZARV::Tuple;
using ZARV::Vector;

PictureJob::PictureJob(const PictureOptions& options, const EngineHost& host)
    : options(options), host(host), inputs(host)
{
}

// Transparency is settled before the crop, because transparentPosition is looked up in the
// uncropped picture. The pattern is moved out of result, so a job yields it once.
BeadPattern PictureJob::run()
{
    check();
    chooseShrink();
    load();
    loadBeads();
    setTransparency();
    crop();
    fitToBoard();
    chooseDistance();
    match();
    tidy();
    return std::move(result);
}

// Both steps use the distance that chose the beads. Cleaning goes first, so --min-count judges
// each colour by the cells that cleaning left it.
void PictureJob::tidy()
{
    if (options.clean) {
        const std::uint64_t changed = cleanSingleBeads(result.layer(0), beads, nearest->distance());
        if (host.warn)
            host.warn("--clean: " + std::to_string(changed) + (changed == 1 ? " single bead" : " single beads") +
                      " took the colour of their neighbours");
    }
    if (options.minCount) {
        const RareColours dropped = dropRareColours(result.layer(0), beads, nearest->distance(), *options.minCount);
        if (host.warn)
            host.warn("--min-count: " + std::to_string(dropped.colours) +
                      (dropped.colours == 1 ? " colour" : " colours") + " used fewer than " +
                      std::to_string(*options.minCount) + " times gave " + std::to_string(dropped.cells) +
                      (dropped.cells == 1 ? " bead" : " beads") + " to the nearest colour kept");
    }
}

void PictureJob::progress(const char* stage, double fraction) const
{
    if (host.progress)
        host.progress(stage, fraction);
}

void PictureJob::cellProgress(const LayerCursor& cell) const
{
    // Often enough for a bar to move, seldom enough to cost nothing; the
    // walk that only counts colours is not the match.
    if (cell.index % 4096 == 0 && !countedCells)
        progress("matching", double(cell.index) / double(cell.symbols.size()));
}

// Settles pegboard, type and sharpBoard for the later stages. With --boards the palette is read
// here for its pegs a side, and again in loadBeads().
void PictureJob::check()
{
    pegboard = options.pegboard;
    if (options.boards) {
        if (options.pegboard)
            throw Failure("--boards and --pegboard exclude each other.");
        // The commonest board where the palette states none.
        const unsigned side = inputs.palette(options.palette).boardPegs;
        const unsigned pegs = side > 0 ? side : 29;
        // Multiplied in 64 bits so that a huge board count cannot wrap round to a size that passes
        // the test below. 2 x 3 boards of 29 pegs make 58 x 87; 2260 boards of 29 make 65540 and
        // are refused.
        const std::uint64_t width = std::uint64_t((*options.boards)[0]) * pegs,
                            height = std::uint64_t((*options.boards)[1]) * pegs;
        if (width == 0 || height == 0 || width > 65536 || height > 65536)
            throw Failure("--boards: from 1 x 1 boards to designs of 65536 pegs a side.");
        pegboard = Pegboard{"square", unsigned(width), unsigned(height)};
    }
    if (pegboard) {
        type = typeFromName(pegboard->type);
        if (type >= patternTypeCount)
            throw Failure("Pegboard type " + pegboard->type + " is not supported. ");
        if (pegboard->height && type != Square)
            throw Failure("Pegboard type " + pegboard->type + " takes one size; only square boards are W x H.");
    }
    if (options.perceptual && options.hsvWeights)
        throw Failure("Perceptual color distance and HSV weights exclude each other.");
    if (options.maxColors && *options.maxColors == 0)
        throw Failure("--max-colors: a pattern needs at least 1 colour.");
    if (options.clean && type != Square)
        throw Failure("--clean: single beads are found on square patterns only.");
    sharpBoard = options.sharp && pegboard;
}

// Leaves shrink empty when there is no board to shrink to, or when a later step needs the original
// pixels: sharp cells, a transparent colour picked at a position, or a crop to the opaque part.
void PictureJob::chooseShrink()
{
    if (!pegboard || options.sharp || options.transparentPosition || options.cropTransparent)
        return;
    BeadPattern board;
    board.setType(type);
    board.addFilledLayer(pegboard->cells(), '.');
    if (!board.layer(0).symbols.empty())
        shrink.emplace(Tuple<2, unsigned>(board.layerBounds(0).size), options.crop);
}

void PictureJob::load()
{
    auto request = std::make_unique<ImageRequest>();
    request->format = options.picture;
    Tuple<2, unsigned> stored;
    if (shrink)
        request->reduction = [&](std::uint32_t width, std::uint32_t height, std::uint32_t orientation) {
            stored = Tuple<2, unsigned>(width, height);
            return shrink->halvings(width, height, orientation);
        };
    // Without a crop the picture may also be resampled as it is decoded.
    std::optional<StreamedPicture> streamed;
    // A crop must be cut before the picture is resampled, and rows resampled as they come would
    // reverse that order; with a crop only halving is left.
    if (shrink && !options.crop)
        request->rows = &streamed.emplace(*shrink);
    progress("decoding", 0.0);
    inputs.image(options.picture, *request);
    const PictureOrientation upright(request->metadata);
    if (request->metadata.has(ZARV::Image::reductionKey))
        halvings = std::uint32_t(std::stoul(request->metadata.get(ZARV::Image::reductionKey)));
    // An orientation recorded after the frame may allow less than was done.
    if (halvings > 0 && halvings > shrink->halvings(stored[0], stored[1], upright.code())) {
        // Halving cannot be undone, so the picture is decoded again by a request that asks for no
        // reduction, and halvings returns to 0 so that crop() and fitToBoard() take the sizes as
        // they are.
        request = std::make_unique<ImageRequest>();
        request->format = options.picture;
        inputs.image(options.picture, *request);
        halvings = 0;
    }
    resampled = streamed && streamed->taken();
    if (resampled)
        image = streamed->resampled();
    else
        image = takeRgbPicture(*request);
    upright.apply(image);
    orientation = upright.code();
    // Orientations 5 to 8 swap the sides: 4000 x 3000 stored becomes 3000 x 4000 upright.
    full = orientation >= 5 ? Tuple<2, unsigned>(stored[1], stored[0]) : stored;
    progress("decoding", 1.0);
}

void PictureJob::loadBeads()
{
    beads = inputs.palette(options.palette);
    if (beads.definedColors().empty())
        throw Failure("palette " + options.palette + " defines no colours");
    keepListedBeads();
}

void PictureJob::crop()
{
    // The crop is given in pixels of the full picture, so on a halved one its box is scaled down
    // first. full then takes the crop's own size, which the fit needs.
    if (options.crop && halvings > 0) {
        const PictureBox box = shrink->reducedCrop(halvings);
        cropBox(box.x, box.y, box.width, box.height);
        full = Tuple<2, unsigned>(options.crop->width, options.crop->height);
    } else if (options.crop) {
        cropBox(options.crop->x, options.crop->y, options.crop->width, options.crop->height);
    }
    if (options.cropTransparent) {
        // transparentAlpha counts as a criterion even when the picture has no alpha. A position
        // outside the picture sets none, so on its own it ends here.
        if (!transparencySet)
            throw Failure("Transparency crop set without transparency criteria.");
        cropTransparentBorders();
    }
}

void PictureJob::fitToBoard()
{
    result.setType(type);
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    if (!pegboard) {
        result.addFilledLayer(Tuple<2, unsigned>(width, height), '.');
        return;
    }
    result.addFilledLayer(pegboard->cells(), '.');
    // An upscaled sprite too large for a pixel a peg goes onto the board a
    // block a peg, not stretched; one that fits keeps its pixels.
    if (sharpBoard && !result.layer(0).symbols.empty()) {
        const Hyperrectangle<2, float> box = result.layerBounds(0);
        // The bounds reach from the first cell's position to the last, so a row of 29 pegs
        // measures 28; the + 1 lets a sprite 29 pixels wide count as fitting.
        const bool fits = float(width) <= box.size[0] + 1.0f && float(height) <= box.size[1] + 1.0f;
        const unsigned k = fits ? 1 : spriteBlockSize(image);
        if (k > 1)
            image = spriteOfBlocks(image, k);
    }
    // A layer without cells has no bounding box to fit, an empty picture
    // nothing to scale; sharp cells average the picture as it is.
    if (resampled || sharpBoard || result.layer(0).symbols.empty() || width == 0 || height == 0)
        return;
    const Tuple<2, unsigned> t(result.layerBounds(0).size);
    if (t.volume() == 0)
        return;
    // The proportions come from the full size, since halving may have rounded the sides. A very
    // long picture can fit to nothing on its short side: 3000 x 10 into 28 x 28 gives 28 x 0, and
    // it then keeps its size.
    const Tuple<2, unsigned> size = halvings > 0 ? full : Tuple<2, unsigned>(width, height);
    const Tuple<2, unsigned> f(ZARV::scaleToFit(Tuple<2, float>(float(size[0]), float(size[1])), Tuple<2, float>(t)));
    if (f.volume() != 0 && halvings > 0)
        image = resampledPicture(std::move(image), f, shrink->reducedPicture(halvings, full, orientation));
    else if (f.volume() != 0)
        image = resampledPicture(std::move(image), f);
}

// The three dithering routes all end in dither(), which needs one pixel a cell: sharp and board
// cells are first sampled into such a picture, and without a board image already is one.
void PictureJob::match()
{
    progress("matching", 0.0);
    if (options.dithering) {
        if (type != Square)
            throw Failure("Dithering is only supported for square patterns. ");
        if (sharpBoard)
            ditherSharpCells();
        else if (pegboard)
            ditherBoardCells();
        else
            dither();
    } else {
        const auto sample = [&] { sharpBoard ? sampleSharpCells() : sampleCells(); };
        if (options.maxColors) {
            // The same walk twice: first the colours, then the beads chosen for them.
            ColorHistogram cells;
            // While this is set, symbolFor() only counts and returns symbol 0, so the cells hold
            // no real beads until the second walk writes them again. The pointer refers to a local
            // and must be cleared before the block ends.
            countedCells = &cells;
            sample();
            countedCells = nullptr;
            limitBeads(cells);
        }
        sample();
    }
    progress("matching", 1.0);
}

void PictureJob::readListedBeads(const std::optional<std::string>& list, const std::string& name,
                                 std::bitset<256>& listed) const
{
    std::string unknown;
    if (!list || readBeadList(*list, beads, listed, unknown))
        return;
    std::string suggestion;
    for (const std::string& code : nearCodes(beads, unknown))
        suggestion += (suggestion.empty() ? "; did you mean " : " or ") + code;
    throw Failure(name + ": " + unknown + " is not a symbol or code of " + options.palette +
                  (suggestion.empty() ? "" : suggestion + "?"));
}

void PictureJob::readFinishes(std::bitset<256>& finished) const
{
    std::string unknown;
    if (readFinishList(options.finish.value_or(beadFinishes()[0]), beads, finished, unknown))
        return;
    std::string names;
    for (const std::string& name : beadFinishes())
        names += " " + name + ",";
    throw Failure("--finish: " + unknown + " is not a finish; the finishes are" + names + " or all");
}

void PictureJob::keepListedBeads()
{
    // Effect beads are chosen only when asked for: matched as plain colours
    // they take over skies and backgrounds.
    const bool byFinish = options.finish || beads.hasFinishes();
    if (!options.only && !options.exclude && !byFinish)
        return;
    std::bitset<256> listed, excluded, finished;
    readListedBeads(options.only, "--only", listed);
    readListedBeads(options.exclude, "--exclude", excluded);
    if (byFinish)
        readFinishes(finished);
    else
        finished.set();
    // Without --only every symbol is allowed. --exclude is taken off afterwards, so a bead in both
    // lists is out: --only A,B with --exclude B leaves A.
    if (!options.only)
        listed.set();
    // Worked out without the finishes so that a failure can name its cause: true means the lists
    // left beads and the finish took the last of them.
    const bool listedAny = !keptBeads(beads, listed & ~excluded).definedSymbols().empty();
    beads = keptBeads(beads, listed & ~excluded & finished);
    if (beads.definedSymbols().empty())
        refuseNoBeadLeft(listedAny);
}

void PictureJob::refuseNoBeadLeft(bool byFinish) const
{
    if (byFinish)
        throw Failure(std::string(options.only || options.exclude ? "No bead chosen of " : "No bead of ") +
                      options.palette + " has the finish " + options.finish.value_or(beadFinishes()[0]) +
                      "; --finish all takes every finish");
    const char* named = !options.exclude ? "--only leaves"
                        : !options.only  ? "--exclude leaves"
                                         : "--only and --exclude leave";
    throw Failure(std::string(named) + " no colour of " + options.palette);
}

void PictureJob::limitBeads(const ColorHistogram& cells)
{
    // Enough colours to follow a photo's shades, few enough to weigh every bead against each.
    constexpr std::size_t histogramColours = 8192;
    // With nothing counted, as when every cell is transparent, there is nothing to choose by and
    // all beads stay.
    if (cells.empty())
        return;
    const ColorSelection selection(cells.entries(histogramColours), beads, nearest->distance());
    std::bitset<256> kept;
    for (std::uint8_t symbol : selection.choose(*options.maxColors))
        kept.set(symbol);
    beads = keptBeads(beads, kept);
    // nearest was built from the beads before the cut and could still pick a dropped one.
    chooseDistance();
}

void PictureJob::chooseDistance()
{
    Vector<3, float> weights(1.0f, 1.0f, 1.0f);
    if (options.hsvWeights)
        weights = Vector<3, float>((*options.hsvWeights)[0], (*options.hsvWeights)[1], (*options.hsvWeights)[2]);
    const auto measure = options.hsvWeights   ? NearestBead::Measure::Hsv
                         : options.perceptual ? NearestBead::Measure::Ciede2000
                                              : NearestBead::Measure::Rgb;
    nearest.emplace(beads, measure, weights);
}

// In dithering each pixel is a cell, so pixels are counted directly. The test for holes is the one
// dither() uses, so the pixels counted are those that will take a bead.
void PictureJob::limitBeadsToPixels()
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

void PictureJob::setTransparency()
{
    alphaTransparency = options.transparentAlpha && image.dimensions()[0] >= 4;
    transparencySet = options.transparentAlpha;
    Vector<3, float> colour;
    const auto& position = options.transparentPosition;
    if (options.transparentColor) {
        colour = Vector<3, float>(options.transparentColor->rgb);
    } else if (position && (*position)[0] < image.dimensions()[1] && (*position)[1] < image.dimensions()[2]) {
        for (unsigned c = 0; c < 3; ++c)
            colour[c] = float(image.at(Tuple<3, unsigned>(c, (*position)[0], (*position)[1]))) / 255.0f;
    } else {
        return;
    }
    const float t = options.transparentThreshold;
    for (unsigned c = 0; c < 3; ++c) {
        // Rounded outwards so that the range never comes out narrower than asked: colour 0.5 with
        // threshold 0.25 gives floor(63.75) = 63 to ceil(191.25) = 192.
        transparentLow[c] = toByte(std::floor((colour[c] - t) * 255.0f));
        transparentHigh[c] = toByte(std::ceil((colour[c] + t) * 255.0f));
    }
    colourTransparency = transparencySet = true;
}

bool PictureJob::isTransparent(const unsigned char* pixel) const
{
    if (isTransparentByAlpha(pixel))
        return true;
    if (!colourTransparency)
        return false;
    // All three channels must lie in range, ends included: with 63 to 192 for each, (63, 100, 192)
    // is transparent and (62, 100, 192) is not.
    for (unsigned c = 0; c < 3; ++c)
        if (pixel[c] < transparentLow[c] || pixel[c] > transparentHigh[c])
            return false;
    return true;
}

void PictureJob::cropBox(std::int64_t x, std::int64_t y, unsigned width, unsigned height)
{
    const Tuple<3, unsigned> dimensions = image.dimensions();
    // A box at y 10 and 20 high in a picture of 100 rows starts at stored row 100 - 10 - 20 = 70.
    // Signed 64-bit sums make a box past an edge show as a negative or too large start instead of
    // wrapping.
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

void PictureJob::cropTransparentBorders()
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
    // cropBox() counts y from the top, while box.origin[1] is a stored row: origin 20 and size 30
    // in 100 rows become y 50, which cropBox() turns back into row 20. A wholly transparent
    // picture has no box and stays uncropped.
    if (found)
        cropBox(box.origin[0], std::int64_t(height) - box.origin[1] - box.size[1], unsigned(box.size[0]),
                unsigned(box.size[1]));
}

// Finds the scale and offset that take a cell's position to picture coordinates, in which the last
// pixel of a row is at width - 1. A layer measuring 10 x 10 from the origin, over 21 x 21 pixels,
// gets scale 2, so the cell at x 3 lands on pixel 6.
PictureJob::CellPlacement PictureJob::cellPlacement() const
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    const Hyperrectangle<2, float> placed = result.layerBounds(0);
    const Hyperrectangle<2, float> picture(Point<2, float>(),
                                           Tuple<2, float>(float(width) - 1.0f, float(height) - 1.0f));

    // Q has the layer's aspect ratio and covers the picture. A layer flat on
    // an axis (one row or column of cells) has no ratio there: its cells
    // scale by the other axis and sit on the picture's middle line.
    CellPlacement placement;
    Hyperrectangle<2, float> cover;
    if (placed.size[0] != 0.0f && placed.size[1] != 0.0f) {
        cover.size = ZARV::scaleToCover(placed.size, picture.size);
        for (unsigned d = 0; d < 2; ++d)
            placement.scale[d] = cover.size[d] / placed.size[d];
    } else {
        // One row of cells measuring 10 over 21 pixels gets k = 20 / 10 = 2. A single cell
        // measures 0 both ways, so k stays 0 and it lands on the picture's centre.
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
    // The mirrored y is height - 1 minus the old one, so scale and offset both change sign. With
    // scale 2, offset 0 and 21 rows, cell row 0 lands on stored row 20 and cell row 10 on row 0.
    placement.offset[1] = -placement.offset[1] + (float(height) - 1.0f);
    return placement;
}

bool PictureJob::CellPlacement::onPicture(const Point<2, float>& p, unsigned width, unsigned height, float& x,
                                          float& y) const
{
    // x and y are written even for a point off the picture; ditherBoardCells() relies on that when
    // it tests each axis by itself.
    x = scale[0] * p[0] + offset[0];
    y = scale[1] * p[1] + offset[1];
    return x >= 0.0f && x < float(width) && y >= 0.0f && y < float(height);
}

// The point must have passed onPicture(), since only the upper neighbours are clamped here, and
// sampled may not exceed the picture's channels.
void PictureJob::samplePixel(float x, float y, unsigned sampled, unsigned char* pixel) const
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

void PictureJob::sampleCells()
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    const CellPlacement placement = cellPlacement();
    // Red, green, blue and, for the transparency test, alpha.
    const unsigned sampled = std::min(image.dimensions()[0], alphaTransparency ? 4u : 3u);
    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next()) {
        cellProgress(cell);
        float x, y;
        // Cells off the picture, like transparent ones, keep the '.' that fitToBoard() filled in.
        if (!placement.onPicture(cell.cellPosition(), width, height, x, y))
            continue;
        unsigned char pixel[4] = {};
        samplePixel(x, y, sampled, pixel);
        if (!isTransparent(pixel))
            cell.symbol() = char(symbolFor(pixel));
    }
}

// dither() replaces the whole of result with a layer the size of image. So the covered cells are
// sampled into image, dithered as a pattern of their own, and the outcome is set into a fresh
// board.
void PictureJob::ditherBoardCells()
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
    const unsigned columns = to[0] > from[0] ? to[0] - from[0] : 0, rows = to[1] > from[1] ? to[1] - from[1] : 0;
    // The block's colours as a picture whose last stored row is its first row of cells.
    const unsigned sampled = std::min(image.dimensions()[0], alphaTransparency ? 4u : 3u);
    // dither() reads three bytes a pixel, so there are never fewer channels; a fourth is present
    // only when alpha is sampled for the holes.
    Signal<3, unsigned char> cells(Tuple<3, unsigned>(std::max(sampled, 3u), columns, rows));
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned column = 0; column < columns; ++column) {
            float x, y;
            placement.onPicture(Point<2, float>(float(from[0] + column), float(from[1] + row)), width, height, x, y);
            // With 5 rows, the block's row 0 goes to stored row 4, which dither() handles first.
            samplePixel(x, y, sampled, &cells.at(Tuple<3, unsigned>(0, column, rows - 1 - row)));
        }
    image = std::move(cells);
    dither();
    const PatternLayer block = result.layer(0);
    result.clear();
    result.addFilledLayer(board, '.');
    result.placeSquare(0, block, Tuple<2, unsigned>(from[0], from[1]));
}

void PictureJob::sampleSharpCells()
{
    const SharpSampler sampler = sharpSampler(image);
    Vector<3, unsigned char> key;
    for (LayerCursor cell = result.cursor(0); !cell.atEnd(); cell.next()) {
        cellProgress(cell);
        if (sampler.cellColor(cell.cellPosition(), key))
            cell.symbol() = char(symbolFor(key.begin()));
    }
}

void PictureJob::ditherSharpCells()
{
    // The pixels move to a local because image is about to hold the sampled cells while the
    // sampler is still in use. isTransparent() reads only flags and limits, not image, so it works
    // after the move.
    const Signal<3, unsigned char> picture(std::move(image));
    const SharpSampler sampler = sharpSampler(picture);
    Tuple<2, unsigned> first;
    image = sampler.coveredCells(first);
    dither();
    sampler.placeOnBoard(result, first);
}

SharpSampler PictureJob::sharpSampler(const Signal<3, unsigned char>& picture) const
{
    return SharpSampler(picture, result, [this](const unsigned char* pixel) { return isTransparent(pixel); });
}

std::uint8_t PictureJob::symbolFor(const unsigned char* rgb)
{
    // Returns before the cache is touched; symbols cached during the counting walk could bring
    // back beads that limitBeads() then drops.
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

void PictureJob::dither()
{
    // Every dithering route arrives here with one pixel a cell, so the beads are cut down here,
    // before the first is chosen.
    if (options.maxColors)
        limitBeadsToPixels();
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    // The sharp cells' colours come without alpha.
    const bool alphaHoles = hasAlphaHoles();
    std::string symbols;
    std::vector<Vector<3, float>> row(width);
    Vector<3, float> error;
    // The last stored row comes first, so symbols fill from cell row 0. The width test keeps
    // row[width - 1] from reaching into an empty vector.
    for (unsigned y = height; width > 0 && y-- > 0;) {
        progress("matching", double(height - 1 - y) / double(height));
        // Errors enter row one pixel late, so that of the previous row's last pixel is still in
        // error and is put away here.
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
            // Only now may the left neighbour's error replace the previous row's entry at x - 1,
            // which was read just above.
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
            const std::uint8_t symbol = (*nearest)(ZARV::Color(wanted));
            symbols.push_back(char(symbol));
            // What the bead misses is passed on: 0.6 wanted and a bead of 1.0 leave -0.4, of which
            // 7/16, or -0.175, reaches the next pixel.
            error = wanted - Vector<3, float>(beads.colorOf(symbol).rgb);
        }
    }
    result.clear();
    result.addLayer(Tuple<2, unsigned>(width, height), symbols);
}

} // namespace Quilto
