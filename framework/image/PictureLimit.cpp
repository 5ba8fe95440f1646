#include "framework/image/PictureLimit.h"

#include <ostream>

namespace ZARV::Image {

void PictureSizeException::writeMessage(std::ostream& out) const
{
    out << "Picture of " << width << " \xC3\x97 " << height << " pixels is larger than the limit of " << pictureLimit
        << " pixels.";
}

void checkPictureSize(std::uint64_t width, std::uint64_t height)
{
    // Divided rather than multiplied, so no product can wrap; a picture
    // without rows or columns has no pixels at all.
    if (height != 0 && width > pictureLimit / height)
        throw PictureSizeException(width, height);
}

} // namespace ZARV::Image
