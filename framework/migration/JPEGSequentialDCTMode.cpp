/*
 * Decodes sequential scans block by block on the calling thread. decodeScan checks the scan
 * against the components set up by addComponent, binds their Huffman tables and visits the blocks
 * in stream order. decodeBlockAt takes each through entropy decoding and inverse DCT into its
 * plane, and finish delivers the planes.
 */
#include "framework/migration/JPEGSequentialDCTMode.h"

#include "framework/core/Exception.h"

namespace ZARV::Migration::JPEG {

void SequentialDCTMode::addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                                     Size maxSampling)
{
    Component& component = components[index];
    component.identifier = identifier;
    component.sampling = sampling;
    resizePlane(component.plane, componentSize(imageSize, sampling, maxSampling));
}

bool SequentialDCTMode::decodeScan(const ScanHeader& scan)
{
    const std::uint32_t count = reader.componentCount();
    if (scan.components.size() != count)
        formatError("Sequential DCT scan does not have same number of components as frame. ");
    // Components are matched by position, so a scan listing them in another order than the frame
    // is refused.
    for (std::uint32_t i = 0; i < count; ++i) {
        const ScanHeader::ScanComponent& selector = scan.components[i];
        if (selector.identifier != components[i].identifier)
            formatError("Sequential DCT scan component does not match frame component. ");
        components[i].dc = &reader.dcSlot(selector.dcTable());
        components[i].ac = &reader.acSlot(selector.acTable());
    }
    if (scan.spectralStart != 0)
        throw SupportException("Sequential DCT JPEG with other than 0 start spectral selection");
    if (scan.spectralEnd != 63)
        throw SupportException("Sequential DCT JPEG with other than 63 end spectral selection");
    if (scan.approximation != 0)
        throw SupportException("Sequential DCT JPEG with other than 0 successive approximation");

    // The entropy-coded data does not say where a block belongs, so this nesting must follow the
    // interleaving of the stream: MCU, component, then rows and columns of blocks within the MCU.
    for (std::uint32_t r = 0; r < reader.mcusDown(); ++r)
        for (std::uint32_t c = 0; c < reader.mcusAcross(); ++c)
            for (std::uint32_t i = 0; i < count; ++i) {
                // With 2x1 sampling, MCU column 5 gives block columns 10 and 11, whose samples
                // start at x = 80 and 88.
                const Size& sampling = components[i].sampling;
                for (std::uint32_t v = 0; v < sampling.second; ++v)
                    for (std::uint32_t h = 0; h < sampling.first; ++h)
                        decodeBlockAt(i, c * sampling.first + h, r * sampling.second + v);
            }
    return true;
}

void SequentialDCTMode::decodeBlockAt(std::uint32_t index, std::uint32_t column, std::uint32_t row)
{
    Component& component = components[index];
    // The restart check has to precede the block's first bit. The transform follows at once
    // because the next block reuses the same coefficient array.
    reader.checkRestart();
    reader.decodeBlock(index, *component.dc, *component.ac, block);
    reader.idctBlock(component.plane, {8 * column, 8 * row}, index, block);
}

void SequentialDCTMode::finish(DynamicBuffer& data, Metadata& metadata)
{
    const Plane* planes[3] = {&components[0].plane, &components[1].plane, &components[2].plane};
    reader.deliver(planes, data, metadata);
}

} // namespace ZARV::Migration::JPEG
