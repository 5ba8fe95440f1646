#pragma once

#include "framework/jpeg/BlockReader.h"

namespace ZARV::Jpeg {

// Baseline frames: every scan carries whole blocks, decoded into the
// component planes a few MCU rows at a time; the inverse DCT of one batch
// runs on a second thread while the next is decoded.
class SequentialDCTMode : public BlockReader::Mode {
public:
    explicit SequentialDCTMode(BlockReader& reader) : reader(reader), entropy(reader.entropy()) {}

    void setImage(Size size) override { image = size; }
    void addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                      Size maxSampling) override;
    bool decodeScan(const ScanHeader& scan) override;
    void finish(DynamicBuffer& data, Image::Metadata& metadata) override;

private:
    struct Component {
        std::uint8_t identifier = 0;
        Plane plane;
        Size sampling{1, 1};
        const EntropyDecoder::HuffmanSlot* dc = nullptr;
        const EntropyDecoder::HuffmanSlot* ac = nullptr;
    };

    // Calls visit(component, block column, block row) for every block of
    // the MCU rows first to end, in the order of the scan.
    template <class Visit>
    void forEachBlock(std::uint32_t first, std::uint32_t end, Visit visit) const;

    BlockReader& reader;
    EntropyDecoder& entropy;
    Size image{0, 0};
    Component components[3];
};

} // namespace ZARV::Jpeg
