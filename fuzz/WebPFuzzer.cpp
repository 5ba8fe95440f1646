#include "fuzz/PictureFuzz.h"
#include "fuzz/WebPFuzz.h"

// WebP is recognised by content, so the name's extension does not help it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (Fuzz::largeWebP(data, size))
        return 0;
    return Fuzz::readPicture(data, size, "", true);
}
