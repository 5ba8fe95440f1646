#include "fuzz/PictureFuzz.h"

// No name selects the native container: the content test must, so the
// harness goes through the whole detection as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Fuzz::readPicture(data, size, "", false);
}
