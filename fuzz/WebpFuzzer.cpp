#include "fuzz/PictureFuzz.h"
#include "fuzz/WebpFuzz.h"

// Chosen by the name `input.webp`, so that every input reaches the WebP importer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (Fuzz::largeWebP(data, size, std::uint64_t(1) << 20))
        return 0;
    return Fuzz::readPicture(data, size, "input.webp", true);
}
