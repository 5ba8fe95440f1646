/*
 * Sets up and drives the decoding of one JPEG frame at a time. startFrame validates the header,
 * then picks the inverse transform and the sequential or progressive mode; each decodeScan runs
 * that mode between the entropy decoder's start and end of scan, and finish has it deliver the
 * image. The modes call back into this object for sizes, tables and the transform, so it must
 * outlive them. Quantization tables sit in four slots that a new frame does not clear.
 */
#include "framework/jpeg/BlockReader.h"

#include "framework/core/Exception.h"
#include "framework/jpeg/Failure.h"
#include "framework/jpeg/ProgressiveDCTMode.h"
#include "framework/jpeg/ReducedTransform.h"
#include "framework/jpeg/ReferenceTransform.h"
#include "framework/jpeg/SequentialDCTMode.h"

#include <algorithm>

namespace ZARV::Jpeg {

void BlockReader::installQuantizationTable(const QuantizationTable& table)
{
    if (table.destination() >= 4)
        throw BoundException<unsigned int>(table.destination(), 4);
    QuantizationSlot& slot = quantizationSlots[table.destination()];
    slot.precisionAndDestination = table.precisionAndDestination;
    std::copy(std::begin(table.values), std::end(table.values), slot.values);
    slot.defined = true;
}

void BlockReader::startFrame(const FrameHeader& frame, bool progressive, std::uint64_t bytesLeft)
{
    const std::uint32_t count = std::uint32_t(frame.components.size());
    // A single component is one block per MCU whatever its header says.
    std::uint32_t hMax = 1, vMax = 1;
    // The loop skips a single component, so its one block is counted here. Three components
    // sampled 2x2, 1x1 and 1x1 add up to 4 + 1 + 1 = 6.
    std::uint32_t blocks = count == 1 ? 1 : 0;
    for (const FrameHeader::ImageComponent& component : frame.components) {
        if (component.quantization >= 4)
            throw BoundException<unsigned int>(component.quantization, 4);
        if (count == 1)
            continue;
        if (component.horizontal() == 0 || component.vertical() == 0)
            formatError("Sampling factor of 0 in frame header. ");
        hMax = std::max(hMax, component.horizontal());
        vMax = std::max(vMax, component.vertical());
        blocks += component.horizontal() * component.vertical();
    }
    if (frame.samplesPerLine == 0 || frame.lines == 0)
        throw SupportException("JPEG with zero lines or samples per line");
    // Every buffer size is 32-bit: the decoded image must fit one.
    const std::uint64_t imageBytes = std::uint64_t(frame.samplesPerLine) * frame.lines * count;
    if (imageBytes > 0xFFFFFFFFu)
        throw SpaceException<std::uint64_t>(imageBytes, 0xFFFFFFFFu);

    // Every block costs at least one bit (its DC code) in every kind of
    // frame, so a header that promises more blocks than the data left can
    // hold is refused before its planes or coefficients are allocated.
    const Size size{frame.samplesPerLine, frame.lines};
    // Counts blocks from the component sizes, not from whole MCUs, which keeps the minimum low.
    // Six blocks need at least (6 + 7) / 8 = 1 byte.
    std::uint64_t frameBlocks = 0;
    for (const FrameHeader::ImageComponent& component : frame.components) {
        const Size sampling = count == 1 ? Size{1, 1} : Size{component.horizontal(), component.vertical()};
        const Size samples = componentSize(size, sampling, {hMax, vMax});
        frameBlocks += std::uint64_t(ceilDivide(samples.first, 8)) * ceilDivide(samples.second, 8);
    }
    if ((frameBlocks + 7) / 8 > bytesLeft)
        formatError("Frame has more blocks than the data left can hold. ");

    // No member is written before this point, so a refused header leaves the earlier state as it
    // was. Copying the reduction fixes it for the whole frame, and a later setReduction cannot
    // make planes and output disagree.
    frameReduction = nextReduction;
    if (frameReduction != 0)
        transform = std::make_unique<ReducedTransform>(frameReduction, 128.5f);
    else if (reference)
        transform = std::make_unique<ReferenceTransform>();
    else
        transform = std::make_unique<InverseTransform>();
    if (progressive)
        mode = std::make_unique<ProgressiveDCTMode>(*this);
    else
        mode = std::make_unique<SequentialDCTMode>(*this);
    imageWidth = frame.samplesPerLine;
    imageHeight = frame.lines;
    components = count;
    // Partial MCUs at the right and bottom count as whole ones: 17 samples with hMax 2 give 2
    // columns of 16.
    mcuColumns = ceilDivide(imageWidth, 8 * hMax);
    mcuRows = ceilDivide(imageHeight, 8 * vMax);
    entropyDecoder.setBlocksPerMCU(blocks);
    mode->setImage(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const FrameHeader::ImageComponent& component = frame.components[i];
        const Size sampling = count == 1 ? Size{1, 1} : Size{component.horizontal(), component.vertical()};
        mode->addComponent(i, component.identifier, size, sampling, {hMax, vMax});
        componentSizes[i] = componentSize(size, sampling, {hMax, vMax});
        // Only the slot number is kept. The table itself is looked up when a mode asks, so it may
        // be installed after the frame header.
        componentQuantization[i] = component.quantization;
    }
}

bool BlockReader::decodeScan(ReadStream& source, const ScanHeader& scan)
{
    if (!mode)
        formatError("Scan before frame header. ");
    entropyDecoder.startScan(source);
    const bool whole = mode->decodeScan(scan);
    entropyDecoder.endScan();
    return whole;
}

void BlockReader::finish(DynamicBuffer& data, Image::Metadata& metadata)
{
    if (!mode)
        formatError("End of image before frame header. ");
    mode->finish(data, metadata);
}

// Rounds up so that no side becomes 0: at reduction 3, 17 samples become 3 and 1 stays 1.
Size BlockReader::reduced(Size size) const
{
    const std::uint32_t scale = 1u << frameReduction;
    return {ceilDivide(size.first, scale), ceilDivide(size.second, scale)};
}

// Returns the slot itself, not a copy, so installing another table for that destination changes
// what the caller's reference shows. The component index must be below componentCount().
const QuantizationSlot& BlockReader::quantization(std::uint32_t component) const
{
    const QuantizationSlot& table = quantizationSlots[componentQuantization[component]];
    if (!table.defined)
        throw UninitializedException("JPEG quantization table");
    return table;
}

} // namespace ZARV::Jpeg
