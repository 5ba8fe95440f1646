#pragma once

#include "framework/jpeg/ColorOutput.h"
#include "framework/jpeg/EntropyDecoder.h"
#include "framework/jpeg/Headers.h"
#include "framework/jpeg/InverseTransform.h"
#include "framework/jpeg/Plane.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <memory>

namespace ZARV::Image {
class Metadata;
}

namespace ZARV::Jpeg {

// Decoding state shared by the sequential and progressive modes of one
// image: the frame, the entropy decoder, the quantization tables and the
// inverse transform.
class BlockReader {
public:
    class Mode {
    public:
        virtual ~Mode() = default;
        virtual void setImage(Size size) = 0;
        virtual void addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                                  Size maxSampling) = 0;
        virtual bool decodeScan(const ScanHeader& scan) = 0;
        virtual void finish(DynamicBuffer& data, Image::Metadata& metadata) = 0;
    };

    // `reference` decodes by the simple forms the fast paths must equal:
    // the bit-at-a-time tree walk, the 64-term inverse DCT and refinement
    // coefficient by coefficient. For tests.
    explicit BlockReader(bool reference = false) : entropyDecoder(reference), reference(reference) {}

    bool referencePaths() const { return reference; }
    EntropyDecoder& entropy() { return entropyDecoder; }

    void installQuantizationTable(const QuantizationTable& table);
    // Three components are then R, G and B, delivered without conversion.
    void setUntransformed(bool rgb) { untransformed = rgb; }
    // Frames that start from now on are decoded at 1/2^reduction (0 to 3) of
    // their size, each side rounded up.
    void setReduction(std::uint32_t shift) { nextReduction = shift; }
    std::uint32_t reduction() const { return frameReduction; }

    // Frame setup: makes the mode and declares the components to it.
    // bytesLeft bounds the entropy-coded data that can follow the header.
    void startFrame(const FrameHeader& frame, bool progressive, std::uint64_t bytesLeft);
    // Decodes the entropy-coded data that follows a scan header in `stream`.
    bool decodeScan(ReadStream& stream, const ScanHeader& scan);
    void finish(DynamicBuffer& data, Image::Metadata& metadata);

    // Operations of the modes.
    // The quantization table of a component; refuses one never defined.
    const QuantizationSlot& quantization(std::uint32_t component) const;
    const InverseTransform& inverseTransform() const { return *transform; }
    ColorOutput colorOutput() const
    {
        return ColorOutput({imageWidth, imageHeight}, componentSizes, components, untransformed, frameReduction);
    }
    // A plane or image size at the frame's scale.
    Size reduced(Size size) const;

    std::uint32_t width() const { return imageWidth; }
    std::uint32_t height() const { return imageHeight; }
    std::uint32_t componentCount() const { return components; }
    std::uint32_t mcusAcross() const { return mcuColumns; }
    std::uint32_t mcusDown() const { return mcuRows; }

private:
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::uint32_t components = 0;
    std::uint32_t mcuColumns = 0;
    std::uint32_t mcuRows = 0;

    EntropyDecoder entropyDecoder;
    QuantizationSlot quantizationSlots[4];
    bool untransformed = false;
    const bool reference;
    std::uint32_t nextReduction = 0;
    std::uint32_t frameReduction = 0;

    std::unique_ptr<InverseTransform> transform;
    std::unique_ptr<Mode> mode;
    std::uint32_t componentQuantization[3] = {};
    // At full size.
    Size componentSizes[3] = {};
};

} // namespace ZARV::Jpeg
