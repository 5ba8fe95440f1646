/*
 * Declares the frame mode that keeps one plane per component and fills it during the scan, holding
 * the coefficients of just one block at a time.
 */
#pragma once

#include "framework/migration/JPEGBlockReader.h"

namespace ZARV::Migration::JPEG {

// Baseline frames: every scan carries whole blocks, decoded straight into
// the component planes.
class SequentialDCTMode : public BlockReader::Mode {
public:
    explicit SequentialDCTMode(BlockReader& reader) : reader(reader) {}

    void setImage(Size size) override { image = size; }
    void addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                      Size maxSampling) override;
    bool decodeScan(const ScanHeader& scan) override;
    void finish(DynamicBuffer& data, Metadata& metadata) override;

private:
    struct Component {
        std::uint8_t identifier = 0;
        Plane plane;
        Size sampling{1, 1};
        // Null until decodeScan binds them to the tables the scan selects, so decodeBlockAt can
        // run only after that.
        const BlockReader::HuffmanSlot* dc = nullptr;
        const BlockReader::HuffmanSlot* ac = nullptr;
    };

    void decodeBlockAt(std::uint32_t component, std::uint32_t column, std::uint32_t row);

    BlockReader& reader;
    Size image{0, 0};
    Component components[3];
    // Scratch coefficients shared by all components, valid only between decoding a block and
    // transforming it.
    std::int16_t block[64] = {};
};

} // namespace ZARV::Migration::JPEG
