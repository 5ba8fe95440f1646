#include "fuzz/PictureFuzz.h"

// A few bytes make a valid picture of up to the reader's limit of 2^28
// pixels, a small image on a large screen, whose gigabyte of transparent
// pixels takes longer to write than a run may last under the sanitizers.
// Screens above 2^24 pixels are left out; they take the same paths.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The screen's width and height follow the six signature bytes.
    if (size >= 10 && std::uint64_t(data[6] | data[7] << 8) * std::uint64_t(data[8] | data[9] << 8) > 1u << 24)
        return 0;
    // Whole, and in rows onto a board, as the main job reads it.
    Fuzz::readPicture(data, size, "input.gif", true);
    return Fuzz::readPicture(data, size, "input.gif", true, 0, 7);
}
