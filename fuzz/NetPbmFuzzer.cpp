#include "fuzz/PictureFuzz.h"

// NetPBM is recognised by name only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::readPicture(data, size, "input.pnm", true);
}
