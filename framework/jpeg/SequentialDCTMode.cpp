/*
 * Decodes a sequential scan into the component planes in two stages that run side by side.
 * decodeScan binds the components to their Huffman tables and refuses scan parameters it does not
 * handle, then fills a batch of coefficients on the calling thread and hands it to background work
 * for the inverse DCT. Two batches alternate, so one can be filled while the other is transformed.
 * Both stages walk the blocks through forEachBlock, and its order alone ties a block of
 * coefficients to its place in a plane. addComponent must have sized the planes before a scan, and
 * finish hands them on for colour output.
 */
#include "framework/jpeg/SequentialDCTMode.h"

#include "framework/core/Exception.h"
#include "framework/core/ParallelWork.h"
#include "framework/jpeg/Failure.h"

#include <algorithm>
#include <vector>

namespace ZARV::Jpeg {

namespace {

// Blocks decoded before their inverse DCT is handed to the other thread.
constexpr std::uint32_t BATCH_BLOCKS = 16384;

} // namespace

void SequentialDCTMode::addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                                     Size maxSampling)
{
    // Identifier and sampling are kept for decodeScan: the first is matched against the scan, the
    // second places the blocks.
    Component& component = components[index];
    component.identifier = identifier;
    component.sampling = sampling;
    resizePlane(component.plane, reader.reduced(componentSize(imageSize, sampling, maxSampling)));
}

bool SequentialDCTMode::decodeScan(const ScanHeader& scan)
{
    const std::uint32_t count = reader.componentCount();
    // A scan must hold all components of the frame, listed in the frame's order, because the loops
    // below go by component index alone.
    if (scan.components.size() != count)
        formatError("Sequential DCT scan does not have same number of components as frame. ");
    for (std::uint32_t i = 0; i < count; ++i) {
        const ScanHeader::ScanComponent& selector = scan.components[i];
        if (selector.identifier != components[i].identifier)
            formatError("Sequential DCT scan component does not match frame component. ");
        components[i].dc = &entropy.dcSlot(selector.dcTable());
        components[i].ac = &entropy.acSlot(selector.acTable());
    }
    if (scan.spectralStart != 0)
        throw SupportException("Sequential DCT JPEG with other than 0 start spectral selection");
    if (scan.spectralEnd != 63)
        throw SupportException("Sequential DCT JPEG with other than 63 end spectral selection");
    if (scan.approximation != 0)
        throw SupportException("Sequential DCT JPEG with other than 0 successive approximation");

    std::uint32_t blocksPerMCU = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        blocksPerMCU += components[i].sampling.first * components[i].sampling.second;
    const std::uint32_t rowBlocks = reader.mcusAcross() * blocksPerMCU;
    // At least one MCU row is taken, even where a single row has more blocks than a batch should.
    // With sampling 2x2, 1x1 and 1x1 and 120 MCUs across, a row has 720 blocks and a batch 16384 /
    // 720 = 22 rows.
    const std::uint32_t batchRows = std::max(1u, BATCH_BLOCKS / rowBlocks);
    const QuantizationSlot* tables[3] = {};
    // A transform that takes the DC coefficient alone needs no more kept.
    const std::uint32_t stride = reader.inverseTransform().blockSide() == 1 ? 1 : 64;
    std::vector<std::int16_t> batches[2];
    // Declared after the batches, so that it has ended before they go.
    BackgroundWork transform;
    for (std::uint32_t first = 0, turn = 0; first < reader.mcusDown(); first += batchRows, turn ^= 1) {
        const std::uint32_t end = std::min(reader.mcusDown(), first + batchRows);
        // The batch of this turn was transformed before the last one started.
        std::vector<std::int16_t>& batch = batches[turn];
        // The last batch may have fewer rows than the others. The cast makes the product a size_t
        // from its first factor on.
        batch.resize(std::size_t(end - first) * rowBlocks * stride);
        std::int16_t* block = batch.data();
        forEachBlock(first, end, [&](std::uint32_t i, std::uint32_t, std::uint32_t) {
            entropy.checkRestart();
            entropy.decodeBlock(i, *components[i].dc, *components[i].ac, block, stride);
            // Set once, after the component's first block: from then on the
            // transform thread reads it.
            if (!tables[i])
                tables[i] = &reader.quantization(i);
            block += stride;
        });
        // The row range and sizes are captured by value, since the loop moves on while this runs.
        // The batch and the tables are captured by reference, as they outlive the work.
        transform.start([this, &batch, &tables, first, end, rowBlocks, stride] {
            // MCU rows write to block rows of their own; the decoding thread
            // keeps one core busy.
            const InverseTransform& idct = reader.inverseTransform();
            const std::uint32_t side = idct.blockSide();
            parallelRanges(
                end - first, 1,
                [&](std::uint32_t from, std::uint32_t to) {
                    // Here from counts rows within the batch, so each range finds its own
                    // coefficients: from = 2 with 720 blocks a row and a stride of 64 starts at
                    // 92160.
                    std::int16_t* block = batch.data() + std::size_t(from) * rowBlocks * stride;
                    if (stride == 1) {
                        // Each block yields one sample, so its column and row are already the
                        // sample's place in the plane.
                        forEachBlock(first + from, first + to,
                                     [&](std::uint32_t i, std::uint32_t column, std::uint32_t row) {
                                         idct.storeDC(components[i].plane, {column, row}, *tables[i], *block++);
                                     });
                        return;
                    }
                    forEachBlock(
                        first + from, first + to, [&](std::uint32_t i, std::uint32_t column, std::uint32_t row) {
                            idct.transformBlock(components[i].plane, {side * column, side * row}, *tables[i], block);
                            block += stride;
                        });
                },
                1);
        });
    }
    // The last batch may still be in work, and it uses locals of this call as well as the planes
    // that finish delivers.
    transform.wait();
    return true;
}

template <class Visit>
void SequentialDCTMode::forEachBlock(std::uint32_t first, std::uint32_t end, Visit visit) const
{
    for (std::uint32_t r = first; r < end; ++r)
        for (std::uint32_t c = 0; c < reader.mcusAcross(); ++c)
            for (std::uint32_t i = 0; i < reader.componentCount(); ++i) {
                // For a component sampled 2x2, MCU column 3 covers block columns 6 and 7, and MCU
                // row 1 covers block rows 2 and 3.
                const Size& sampling = components[i].sampling;
                for (std::uint32_t v = 0; v < sampling.second; ++v)
                    for (std::uint32_t h = 0; h < sampling.first; ++h)
                        visit(i, c * sampling.first + h, r * sampling.second + v);
            }
}

void SequentialDCTMode::finish(DynamicBuffer& data, Image::Metadata& metadata)
{
    // Three pointers are passed whatever the number of components in the frame.
    const Plane* planes[3] = {&components[0].plane, &components[1].plane, &components[2].plane};
    reader.colorOutput().deliver(planes, data, metadata);
}

} // namespace ZARV::Jpeg
