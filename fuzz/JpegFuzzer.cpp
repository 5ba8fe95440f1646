#include "fuzz/PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every size of input decodes at one of the four scales.
    return Fuzz::readPicture(data, size, "input.jpg", true, std::uint32_t(size % 4));
}
