#pragma once

#include "app/picture/ResampledPicture.h"
#include "app/picture/RgbPicture.h"
#include "app/picture/ShrinkOnLoad.h"
#include "framework/image/DataImporter.h"

#include <optional>
#include <vector>

namespace Quilto {

// A picture only ever resampled to a board, resampled from its rows as the
// importer decodes them, so that it is never held at full size: taken
// where it is stored upright, has pixels and needs resampling.
class StreamedPicture : public ZARV::Image::DataImporter::RowTaker {
public:
    explicit StreamedPicture(const ShrinkOnLoad& board) : board(board) {}

    bool takesRows(const ZARV::Image::Metadata& metadata) override;
    void take(const std::uint8_t* row) override;

    // Whether the rows were taken.
    bool taken() const { return stream.has_value(); }
    // The picture resampled as resampledPicture does, once every row came.
    ZARV::Signal<3, unsigned char> resampled() const { return stream->resampled(); }

private:
    const ShrinkOnLoad& board;
    std::optional<RgbRows> rows;
    std::optional<HalvingStream> stream;
    std::vector<unsigned char> line;
};

} // namespace Quilto
