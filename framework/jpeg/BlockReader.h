#pragma once

#include "framework/core/Signal.h"
#include "framework/deflate/PrefixCode.h"
#include "framework/jpeg/BitReader.h"
#include "framework/jpeg/Headers.h"
#include "framework/jpeg/HuffmanLookup.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZARV::Image {
class Metadata;
}

namespace ZARV::Jpeg {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Lowercase, without leading zeros, as the error texts show codes.
std::string hexadecimal(std::uint32_t value);
[[noreturn]] void formatError(const std::string& detail);
std::uint32_t ceilDivide(std::uint64_t value, std::uint64_t divisor);
// A component's share of the image: ceil(X * H / Hmax) by ceil(Y * V / Vmax).
Size componentSize(Size imageSize, Size sampling, Size maxSampling);

// Below 0 gives 0, above 255 gives 255; fractions are cut off.
inline std::uint8_t clampToByte(float value)
{
    return value < 0.0f ? 0 : std::uint8_t(std::min(value, 255.0f));
}

// One component's samples, (width, height), rows from the top of the picture.
using Plane = Signal<2, unsigned char>;
// A zeroed plane of the given size.
void resizePlane(Plane& plane, Size size);

// Decoding state shared by the sequential and progressive modes of one image.
class BlockReader {
public:
    // Drops the 0x00 that follows every 0xFF inside entropy-coded data.
    class ByteUnstuffer : public ReadStream {
    public:
        void setStream(ReadStream* wrapped) { stream = wrapped; }
        void read(void* destination, std::uint64_t count) override;
        bool atEnd() override { return stream->atEnd(); }

    private:
        ReadStream* stream = nullptr;
    };

    class Mode {
    public:
        virtual ~Mode() = default;
        virtual void setImage(Size size) = 0;
        virtual void addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                                  Size maxSampling) = 0;
        virtual bool decodeScan(const ScanHeader& scan) = 0;
        virtual void finish(DynamicBuffer& data, Image::Metadata& metadata) = 0;
    };

    struct HuffmanSlot {
        bool defined = false;
        Deflate::PrefixTree tree;
        HuffmanLookup lookup;
        std::vector<std::uint8_t> values;
    };

    struct QuantizationSlot {
        bool defined = false;
        std::uint8_t precisionAndDestination = 0;
        std::uint8_t values[64] = {};
    };

    BlockReader();

    // The simple forms the fast paths must equal: the bit-at-a-time tree
    // walk and the 64-term inverse DCT. For tests.
    void useReferencePaths(bool on) { reference = on; }
    bool referencePaths() const { return reference; }
    // The stream's bytes in memory, read ahead by the bit reader.
    void setWindow(SourceWindow* window) { bits.setWindow(window); }

    void installHuffmanTable(const HuffmanTable& table);
    void installQuantizationTable(const QuantizationTable& table);
    void setRestartInterval(std::uint32_t interval) { restartInterval = interval; }
    std::uint32_t restartIntervalLength() const { return restartInterval; }
    // Three components are then R, G and B, delivered without conversion.
    void setUntransformed(bool rgb) { untransformed = rgb; }

    // Frame setup: makes the mode and declares the components to it.
    // bytesLeft bounds the entropy-coded data that can follow the header.
    void startFrame(const FrameHeader& frame, bool progressive, std::uint64_t bytesLeft);
    // Decodes the entropy-coded data that follows a scan header in `stream`.
    bool decodeScan(ReadStream& stream, const ScanHeader& scan);
    void finish(DynamicBuffer& data, Image::Metadata& metadata);

    // Operations of the modes.
    const HuffmanSlot& dcSlot(std::uint32_t index) const;
    const HuffmanSlot& acSlot(std::uint32_t index) const;
    std::uint8_t decode(const HuffmanSlot& slot)
    {
        // By table while 16 bits are buffered; the tree walk answers the
        // rest, refusals included.
        std::uint32_t peeked, length;
        if (!reference && slot.defined && bits.peek16(peeked)) {
            const std::uint32_t index = slot.lookup.decode(peeked, length);
            if (index != HuffmanLookup::EMPTY) {
                bits.skip(length);
                return slot.values[index];
            }
        }
        return walkTree(slot);
    }
    // An AC code with its value bits when the first lookup holds both and
    // they are at most maxSize; false leaves the bits to decode() and receive().
    bool decodeShortCoefficient(const HuffmanSlot& slot, std::int16_t& value, std::uint32_t& run,
                                std::uint32_t maxSize = 10)
    {
        std::uint32_t peeked;
        if (reference || !slot.defined || !bits.peek16(peeked))
            return false;
        const HuffmanLookup::Coefficient& fast = slot.lookup.coefficient(peeked);
        if (fast.bits == 0 || (maxSize < 10 && std::abs(fast.value) >= (1 << maxSize)))
            return false;
        bits.skip(fast.bits);
        value = fast.value;
        run = fast.run;
        return true;
    }
    std::uint32_t bit() { return bits.bit(); }
    std::uint32_t receive(std::uint32_t n) { return bits.receive(n); }
    // Decodes a DC difference into the component's predictor and answers it.
    std::int32_t decodeDC(std::uint32_t component, const HuffmanSlot& slot);
    void checkRestart();
    void decodeBlock(std::uint32_t component, const HuffmanSlot& dc, const HuffmanSlot& ac,
                     std::int16_t coefficients[64]);
    void idctBlock(Plane& plane, Size origin, std::uint32_t component, std::int16_t coefficients[64]) const;
    // The quantization table of a component; refuses one never defined.
    const QuantizationSlot& quantization(std::uint32_t component) const;
    // idctBlock with the table already looked up; safe to run on several
    // threads at once for different blocks.
    void transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                        std::int16_t coefficients[64]) const;
    // Turns the component planes (full or subsampled) into the image buffer.
    void deliver(const Plane* const planes[3], DynamicBuffer& data, Image::Metadata& metadata) const;

    std::uint32_t width() const { return imageWidth; }
    std::uint32_t height() const { return imageHeight; }
    std::uint32_t componentCount() const { return components; }
    std::uint32_t mcusAcross() const { return mcuColumns; }
    std::uint32_t mcusDown() const { return mcuRows; }

private:
    std::uint8_t walkTree(const HuffmanSlot& slot);

    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    std::uint32_t components = 0;
    std::uint32_t mcuColumns = 0;
    std::uint32_t mcuRows = 0;
    std::uint32_t blocksPerMCU = 0;

    ReadStream* stream = nullptr;
    ByteUnstuffer unstuffer;
    BitReader bits;

    HuffmanSlot dcSlots[4];
    HuffmanSlot acSlots[4];
    QuantizationSlot quantizationSlots[4];
    std::int32_t predictors[3] = {};

    std::uint32_t restartInterval = 0;
    bool untransformed = false;
    std::uint32_t blockCounter = 0;
    std::uint32_t expectedRestart = 0;

    // kernels[8 * row + column][k]: weight of zigzag coefficient k for that
    // sample; weights[k] holds the same values by coefficient.
    std::array<std::array<float, 64>, 64> kernels;
    std::array<std::array<float, 64>, 64> weights;
    bool reference = false;

    std::unique_ptr<Mode> mode;
    std::uint32_t componentQuantization[3] = {};
};

} // namespace ZARV::Jpeg
