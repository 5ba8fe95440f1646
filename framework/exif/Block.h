#pragma once

#include <cstddef>
#include <cstdint>

namespace ZARV::Image {
class Metadata;
}

namespace ZARV::Exif {

// The parts of an EXIF block (a TIFF structure in either byte order) that
// the importers pass on. Every offset and count in the block is hostile:
// anything that does not fit the block is simply not found.
class Block {
public:
    // `block` starts with the TIFF header ("II" or "MM").
    Block(const std::uint8_t* block, std::size_t size);

    // The Orientation tag of the first image directory, 1 to 8; 0 when it is
    // missing, damaged or has an unknown value.
    std::uint32_t orientation() const { return orientationValue; }

    // Sets orientationKey when there is an orientation.
    void describe(Image::Metadata& metadata) const;

private:
    std::uint32_t orientationValue = 0;
};

} // namespace ZARV::Exif
