/*
 * Cuts the layers of square patterns into board-sized panels and collects them as layers of one
 * new pattern. For each layer, run() finds the box around the beads, splits it into regions and
 * hands these to packRegion, which drops regions without a bead. Bit masks, grown by two cells,
 * tell full panels from partial ones; this affects a notice and the kept masks, while the panel's
 * cells are stored either way. The result and its masks build up in members, and run() moves the
 * result out, so a job serves for one run.
 */
#include "app/engine/PackJob.h"

#include "app/engine/NamedInputs.h"
#include "app/guide/ShoppingList.h"
#include "bead/BoardBands.h"

#include <algorithm>
#include <utility>

namespace Quilto {

namespace {

using ZARV::Hyperrectangle;
using ZARV::Tuple;
using Mask = ZARV::BinarySignal<2, unsigned>;

// The region must lie within the layer. Its origin becomes cell (0, 0) of the result: with origin
// (29, 0), result cell (1, 0) comes from layer cell (30, 0).
ZARV::Signal<2, char> crop(const ZARV::Signal<2, char>& layer, const Hyperrectangle<2, unsigned>& region)
{
    ZARV::Signal<2, char> result(region.size);
    for (unsigned y = 0; y < region.size[1]; ++y)
        for (unsigned x = 0; x < region.size[0]; ++x)
            result.at({x, y}) = layer.at({region.origin[0] + x, region.origin[1] + y});
    return result;
}

// Sets one bit per bead. The mask is cleared after resizing so that bits start at 0, and the cast
// to an unsigned byte keeps symbols above 127 from turning negative.
void occupancyMask(const ZARV::Signal<2, char>& cells, const Palette& palette, Mask& mask)
{
    mask.resize(cells.dimensions());
    mask.clear();
    for (unsigned y = 0; y < cells.dimensions()[1]; ++y)
        for (unsigned x = 0; x < cells.dimensions()[0]; ++x)
            if (!palette.isFree(std::uint8_t(cells.at({x, y}))))
                mask.set({x, y}, true);
}

// Grows the set bits by one cell in all eight directions, word by word.
void dilate(const Mask& source, Mask& result)
{
    const unsigned width = source.dimensions()[0], height = source.dimensions()[1];
    const std::uint32_t stride = source.wordsPerRow();
    // Padding bits must stay 0, or the bit count would see cells that do not exist.
    const unsigned padding = width % 32 == 0 ? ~0u : (1u << (width % 32)) - 1;
    // Holds the rows grown sideways. The second pass joins each with its neighbours above and
    // below, and because those are already widened, the diagonals are covered too.
    std::vector<unsigned> wide(source.count());
    for (unsigned y = 0; y < height; ++y) {
        const unsigned* row = source.data() + std::uint64_t(y) * stride;
        for (std::uint32_t i = 0; i < stride; ++i) {
            // Carries bits across word borders: a bead at x = 31 is the top bit of word 0 and must
            // also set bit 0 of word 1, which is x = 32.
            const unsigned before = i > 0 ? row[i - 1] >> 31 : 0;
            const unsigned after = i + 1 < stride ? row[i + 1] << 31 : 0;
            unsigned word = row[i] | (row[i] << 1) | before | (row[i] >> 1) | after;
            if (i + 1 == stride)
                word &= padding;
            wide[std::uint64_t(y) * stride + i] = word;
        }
    }
    result.resize(source.dimensions());
    unsigned* out = result.data();
    for (unsigned y = 0; y < height; ++y)
        for (std::uint32_t i = 0; i < stride; ++i) {
            const std::uint64_t at = std::uint64_t(y) * stride + i;
            unsigned word = wide[at];
            // The first row has no row above and the last none below, so these tests keep the
            // index inside the buffer.
            if (y > 0)
                word |= wide[at - stride];
            if (y + 1 < height)
                word |= wide[at + stride];
            out[at] = word;
        }
}

std::uint64_t countBits(const Mask& mask)
{
    // Bits set in each value of four bits; 13 is 1101 in binary, so its entry is 3. A word is
    // summed four bits at a time until nothing is left of it.
    static const unsigned char nibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < mask.count(); ++i)
        for (unsigned word = mask.data()[i]; word != 0; word >>= 4)
            total += nibbleBits[word & 15];
    return total;
}

} // namespace

// Adds at most one layer to packed and one entry to layerMasks, keeping the two in step.
void PackJob::packRegion(const ZARV::Signal<2, char>& layer, const Hyperrectangle<2, unsigned>& region,
                         const Palette& colours)
{
    ZARV::Signal<2, char> cells = crop(layer, region);
    // As the guide does, no panel without a bead.
    bool bead = false;
    for (std::uint64_t i = 0; i < cells.count() && !bead; ++i)
        bead = !colours.isFree(std::uint8_t(cells.data()[i]));
    if (!bead)
        return;
    // A panel is full when every peg lies within two cells of a bead.
    auto mask = std::make_unique<Mask>();
    // Two growth steps, swapping the masks' roles, turn a lone bead into a square of 5 x 5 cells.
    // In the middle of a 5 x 5 region it fills all 25 cells and the panel is full; in a 6 x 6
    // region at least 11 of 36 stay unset and it is partial.
    Mask grown;
    occupancyMask(cells, colours, *mask);
    dilate(*mask, grown);
    dilate(grown, *mask);
    // Widened before multiplying, since the product of two large sides can exceed 32 bits.
    const bool partial = countBits(*mask) != std::uint64_t(region.size[0]) * region.size[1];

    // A first partial panel finds no stored mask and passes quietly. The second finds the first
    // one's, gives the notice and drops that mask, so at most one entry holds a mask at a time.
    if (partial)
        for (std::unique_ptr<Mask>& entry : layerMasks) {
            if (!entry)
                continue;
            if (partialNoticePending && host.warn)
                host.warn("Binary correlation not implemented, partial packing fall back to full panel packing.");
            partialNoticePending = false;
            entry.reset();
        }

    const std::uint32_t j = packed.addFilledLayer(region.size, '.');
    packed.signalToLayer(j, cells);
    layerMasks.emplace_back();
    // Only whether an entry holds a mask is ever used. A mask of the region's
    // size, not the panel's, keeps a huge panel size from allocating gigabytes.
    if (partial)
        layerMasks.back() = std::move(mask);
}

BeadPattern PackJob::run()
{
    // Type and size are refused before any input is read.
    if (typeFromName(options.panel.type) != Square)
        throw Failure("Pattern type must be \"square\".");
    if (options.panel.size == 0)
        throw Failure("Panel size must be at least 1.");
    const Tuple<2, unsigned> panel(options.panel.size, options.panel.size);

    const NamedInputs inputs(host);
    const Palette colours = inputs.palette(options.palette);
    ShoppingList cells(colours);
    for (const std::string& name : options.patterns) {
        BeadPattern pattern = inputs.pattern(name);
        cells.addCells(pattern);
        if (pattern.type() != Square)
            throw Failure("Pattern type in " + name + " is not \"square\".");
        for (std::uint32_t k = 0; k < pattern.layerCount(); ++k) {
            const Hyperrectangle<2, unsigned> box = beadBox(pattern.layer(k), colours);
            // A layer without beads has an empty box and yields no panel.
            if (box.size[0] == 0)
                continue;
            ZARV::Signal<2, char> layer;
            pattern.layerToSignal(k, layer);
            for (const Hyperrectangle<2, unsigned>& region : panelRegions(box, panel))
                packRegion(layer, region, colours);
        }
    }
    // Comes after all patterns are tallied, so one warning covers them together; a pattern refused
    // earlier ends the job without it.
    const std::string warning = cells.undefinedWarning(options.palette, "those cells count as background");
    if (!warning.empty() && host.warn)
        host.warn(warning);
    // A member is not moved implicitly on return, so without std::move the whole pattern would be
    // copied.
    return std::move(packed);
}

} // namespace Quilto
