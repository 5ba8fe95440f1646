#pragma once

#include <cstdint>
#include <vector>

namespace ZARV::Webp {

// One of the four transforms a lossless image may be coded through, with
// the data it carries, undone on the decoded pixels (0xAARRGGBB).
class LosslessTransform {
public:
    enum Type : std::uint32_t { PREDICTOR = 0, CROSS_COLOR = 1, SUBTRACT_GREEN = 2, COLOR_INDEXING = 3 };

    Type type = SUBTRACT_GREEN;
    // The image's width and height where the transform was applied.
    std::uint32_t width = 0, height = 0;
    // Block size bits of the predictor and colour transforms; for colour
    // indexing, how many indices share a pixel (1 << bits of them).
    unsigned bits = 0;
    // The block modes or elements; for colour indexing the colour table.
    std::vector<std::uint32_t> data;

    // The width of the pixels the transform leaves to the next one.
    std::uint32_t codedWidth() const;

    // Undoes the transform on row y, which holds codedWidth() pixels and
    // room for width(), and ends holding width() pixels. For the predictor,
    // row y - 1 as undone lies just before it.
    void invertRow(std::uint32_t y, std::uint32_t* row) const;

private:
    void invertPredictor(std::uint32_t y, std::uint32_t* row) const;
    void invertCrossColor(std::uint32_t y, std::uint32_t* row) const;
    void invertColorIndexing(std::uint32_t* row) const;
};

// ceil(size / 2^bits), the size of the block images.
inline std::uint32_t blocks(std::uint32_t size, unsigned bits) { return (size + (1u << bits) - 1) >> bits; }

} // namespace ZARV::Webp
