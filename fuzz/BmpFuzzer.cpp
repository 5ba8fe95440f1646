#include "fuzz/PictureFuzz.h"

#include "framework/bmp/Header.h"

// A few bytes of RLE data may rightly claim a picture of a gigabyte, which
// is within the picture limit but not within the fuzzer's memory: larger
// pictures are left at their header, which is read in any case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool fits = false;
    Fuzz::refuseCleanly([&] {
        const auto bytes = Fuzz::bytesOf(data, size);
        ZARV::ConstBufferStream stream(bytes);
        const ZARV::Bmp::Header header = ZARV::Bmp::readHeader(stream, size);
        fits = std::uint64_t(header.width) * header.height <= std::uint64_t(1) << 22;
    });
    // Whole, and in rows onto a board, as the main job reads it.
    if (fits) {
        Fuzz::readPicture(data, size, "input.bmp", true);
        Fuzz::readPicture(data, size, "input.bmp", true, 0, 7);
    }
    return 0;
}
