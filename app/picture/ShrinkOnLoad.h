#pragma once

#include "app/picture/PictureBox.h"
#include "app/picture/ResampledPicture.h"
#include "framework/core/Tuple.h"

#include <cstdint>
#include <optional>

namespace Quilto {

// How far a picture may be shrunk while it is decoded (1/2, 1/4 or 1/8) for
// the resampler to go on from there: two halvings fewer than the resampler
// would give the picture, or its crop, itself, so that the halvings left
// even out what the decoder's means and the halving kernel leave apart. A
// crop must fall on whole pixels of the shrunk picture, which is only
// checked for a picture stored upright; other crops keep the picture whole.
class ShrinkOnLoad {
public:
    // board: the size the resampler fits the picture into.
    ShrinkOnLoad(const ZARV::Tuple<2, unsigned>& board, std::optional<PictureBox> crop) : board(board), crop(crop) {}

    // For a picture stored at width × height with that orientation (1 to 8).
    std::uint32_t halvings(std::uint32_t width, std::uint32_t height, std::uint32_t orientation) const;

    // The crop on the picture shrunk by as many halvings as halvings() allowed.
    PictureBox reducedCrop(std::uint32_t halvings) const;

    // How the picture decoded with that many halvings lies over its full
    // upright, cropped size, its stored rows bottom-up.
    ReducedPicture reducedPicture(std::uint32_t halvings, const ZARV::Tuple<2, unsigned>& full,
                                  std::uint32_t orientation) const;

    // The size the picture is resampled to from an upright (cropped) size, and none
    // where it is not resampled.
    std::optional<ZARV::Tuple<2, unsigned>> target(const ZARV::Tuple<2, unsigned>& size) const;

private:
    ZARV::Tuple<2, unsigned> board;
    std::optional<PictureBox> crop;
};

} // namespace Quilto
