/*
 * Reads the input as a JPEG, offering no reduction, with the layout check on.
 */
#include "fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::readPicture(data, size, "input.jpg", true);
}
