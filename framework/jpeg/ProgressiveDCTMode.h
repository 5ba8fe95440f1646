#pragma once

#include "framework/jpeg/BlockReader.h"

#include <vector>

namespace ZARV::Jpeg {

// Progressive frames: scans add spectral bands and precision bits to stored
// coefficients; the pixels are made only at the end of the image. At 1/8
// scale only the DC coefficients are kept, and AC scans are left for the
// importer to pass over.
class ProgressiveDCTMode : public BlockReader::Mode {
public:
    explicit ProgressiveDCTMode(BlockReader& reader) : reader(reader), entropy(reader.entropy()) {}

    void setImage(Size size) override { image = size; }
    void addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                      Size maxSampling) override;
    bool decodeScan(const ScanHeader& scan) override;
    void finish(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    struct Component {
        std::uint8_t identifier = 0;
        Size size{0, 0};
        // 64 zigzag-ordered coefficients per block, blocks in raster order;
        // the DC coefficient alone where only it is used.
        std::vector<std::int16_t> coefficients;
        std::uint32_t stride = 64;
        // Per block, bit k set where AC coefficient k is not zero.
        std::vector<std::uint64_t> nonZero;
        Size sampling{1, 1};
        std::uint32_t blocksAcross = 0;
        std::uint32_t blocksDown = 0;
        const EntropyDecoder::HuffmanSlot* dc = nullptr;

        std::uint32_t blockCount() const { return blocksAcross * blocksDown; }
        std::int16_t* block(std::uint32_t number) { return coefficients.data() + std::size_t(number) * stride; }
        void store(std::uint32_t number, std::uint32_t k, std::int16_t value)
        {
            block(number)[k] = value;
            const std::uint64_t bit = std::uint64_t(1) << k;
            nonZero[number] = value != 0 ? nonZero[number] | bit : nonZero[number] & ~bit;
        }
    };

    struct ACCode {
        std::int16_t value = 0;
        bool hasValue = false;
        std::uint32_t run = 0;
        std::uint32_t endOfBandRun = 0;
    };

    std::uint32_t componentIndex(std::uint8_t identifier) const;
    // Fills `code` in place: a returned record built from narrow fields
    // would be read back wider than it was written, which stalls.
    void decodeAC(const EntropyDecoder::HuffmanSlot& slot, std::uint32_t maxBits, ACCode& code);
    // Calls visit(component, block or nullptr for MCU padding) in MCU order.
    template <class Visit>
    void forEachDCBlock(Visit visit);
    void decodeDCFirst(std::uint32_t al);
    void decodeDCRefinement(std::uint32_t al);
    void decodeACFirst(Component& component, const EntropyDecoder::HuffmanSlot& slot, const ScanHeader& scan);
    void decodeACRefinement(Component& component, const EntropyDecoder::HuffmanSlot& slot, const ScanHeader& scan);
    // The same, coefficient by coefficient and bit by bit: the reference
    // for the form above.
    void refineByCoefficient(Component& component, const EntropyDecoder::HuffmanSlot& slot, const ScanHeader& scan);
    // Reads a correction bit for each of the block's coefficients at the
    // set bits of `positions`, in order, and applies it.
    void refine(std::int16_t* block, std::uint64_t positions, std::int32_t p);
    void refine(std::int16_t& coefficient, std::int32_t p);

    BlockReader& reader;
    EntropyDecoder& entropy;
    Size image{0, 0};
    Component components[3];
};

} // namespace ZARV::Jpeg
