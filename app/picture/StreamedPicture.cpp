/*
 * Feeds decoded rows through a converter into a running resampler, one row buffer at a time.
 * takesRows() must have returned true before take() runs, since it creates the converter, the
 * buffer and the resampler.
 */
#include "app/picture/StreamedPicture.h"

#include "app/picture/PictureOrientation.h"
#include "framework/image/ImageMetadata.h"

namespace Quilto {

using ZARV::Tuple;

bool StreamedPicture::takesRows(const ZARV::Image::Metadata& metadata)
{
    if (PictureOrientation(metadata).code() != 1)
        return false;
    rows.emplace(ZARV::Image::ImageMetadata(metadata));
    const Tuple<3, unsigned> size = rows->dimensions();
    const auto target = board.target(Tuple<2, unsigned>(size[1], size[2]));
    // stream stays empty here, so taken() reports false although rows is set.
    if (!target)
        return false;
    line.resize(std::size_t(size[0]) * size[1]);
    stream.emplace(size, *target);
    return true;
}

void StreamedPicture::take(const std::uint8_t* row)
{
    rows->convert(row, line.data());
    stream->take(line.data());
}

} // namespace Quilto
