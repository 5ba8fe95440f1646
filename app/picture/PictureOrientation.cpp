#include "app/picture/PictureOrientation.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Quilto {

namespace {

unsigned fromMetadata(const ZARV::Image::Metadata& metadata)
{
    if (!metadata.has("orientation"))
        return 1;
    const std::string text = metadata.get("orientation");
    return text.size() == 1 && text[0] >= '2' && text[0] <= '8' ? unsigned(text[0] - '0') : 1;
}

} // namespace

PictureOrientation::PictureOrientation(const ZARV::Image::Metadata& metadata) : value(fromMetadata(metadata)) {}

void PictureOrientation::apply(ZARV::Signal<3, unsigned char>& picture) const
{
    if (value == 1)
        return;
    const ZARV::Tuple<3, unsigned> stored = picture.dimensions();
    const unsigned channels = stored[0];
    const std::int64_t width = stored[1], height = stored[2];
    const std::int64_t outWidth = swapsAxes() ? height : width, outHeight = swapsAxes() ? width : height;

    // The stored column and row shown at column c of row r, both counted from
    // the top-left as the file means them.
    auto source = [&](std::int64_t c, std::int64_t r) -> std::pair<std::int64_t, std::int64_t> {
        switch (value) {
        case 2: return {width - 1 - c, r};
        case 3: return {width - 1 - c, height - 1 - r};
        case 4: return {c, height - 1 - r};
        case 5: return {r, c};
        case 6: return {r, height - 1 - c};
        case 7: return {width - 1 - r, height - 1 - c};
        default: return {width - 1 - r, c};
        }
    };
    // Offset of a top-down position in the bottom-up buffer, in pixels.
    auto offset = [&](std::pair<std::int64_t, std::int64_t> at) { return (height - 1 - at.second) * width + at.first; };

    ZARV::Signal<3, unsigned char> upright(ZARV::Tuple<3, unsigned>(channels, unsigned(outWidth), unsigned(outHeight)));
    unsigned char* out = upright.data();
    const unsigned char* in = picture.data();
    // Along an output row the source moves by a fixed step.
    for (std::int64_t y = 0; y < outHeight; ++y) {
        const std::int64_t r = outHeight - 1 - y;
        const std::int64_t first = offset(source(0, r));
        const std::int64_t step = outWidth > 1 ? offset(source(1, r)) - first : 0;
        for (std::int64_t x = 0; x < outWidth; ++x, out += channels)
            std::copy_n(in + (first + x * step) * channels, channels, out);
    }
    picture = std::move(upright);
}

} // namespace Quilto
