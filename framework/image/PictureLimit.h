#pragma once

#include "framework/core/Exception.h"

#include <cstdint>

namespace ZARV::Image {

// The most pixels a picture may have, 2^28 (16384 × 16384): every importer
// refuses a larger one from its header, before it allocates or decodes.
constexpr std::uint64_t pictureLimit = 268435456;

class PictureSizeException : public ExceptionBase<PictureSizeException> {
public:
    PictureSizeException(std::uint64_t width, std::uint64_t height) : width(width), height(height) {}
    // "Picture of W × H pixels is larger than the limit of 268435456 pixels."
    void writeMessage(std::ostream& out) const override;

    std::uint64_t width, height;
};

// Throws PictureSizeException for more than pictureLimit pixels. Width and
// height are those of the header, taken as 64-bit numbers so nothing wraps.
void checkPictureSize(std::uint64_t width, std::uint64_t height);

} // namespace ZARV::Image
