#include "fuzz/FuzzTarget.h"
#include "fuzz/WebpFuzz.h"
#include "tests/webp/WebPTestSupport.h"

#include <cstdio>
#include <cstdlib>

// The same bytes to libwebp and to our importer: where both decode a
// lossless picture, every pixel must agree (all four channels where we give
// alpha, the colour otherwise). libwebp's still-picture decoder refuses
// animations, so for them its animation decoder draws the first frame.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace WebPTest;
    // Two decodes and a comparison of every byte: a quarter of the other harness's pictures.
    if (Fuzz::largeWebP(data, size, std::uint64_t(1) << 18))
        return 0;
    const std::string file(reinterpret_cast<const char*>(data), size);
    Decoded ours;
    try {
        const ZARV::BorrowConstBuffer bytes(data, std::uint32_t(size));
        ZARV::ConstBufferStream stream(bytes);
        if (!ZARV::Webp::Container(stream).lossless)
            return 0;
        ours = decodeWithImporter(file);
    } catch (const ZARV::Exception&) {
        return 0;
    }
    Picture theirs = decodeWithLibwebp(file);
    if (theirs.rgba.empty())
        theirs = firstFrameWithLibwebp(file);
    if (theirs.rgba.empty())
        return 0;
    if (theirs.width != ours.picture.width || theirs.height != ours.picture.height) {
        std::fprintf(stderr, "libwebp %d x %d, we %d x %d\n", theirs.width, theirs.height, ours.picture.width,
                     ours.picture.height);
        std::abort();
    }
    if (ours.channels == 4 && theirs.rgba == ours.picture.rgba)
        return 0;
    for (std::size_t i = 0; i < theirs.rgba.size(); ++i)
        if ((i % 4 < ours.channels) && theirs.rgba[i] != ours.picture.rgba[i]) {
            std::fprintf(stderr, "pixel %zu channel %zu: libwebp %d, we %d\n", i / 4, i % 4, theirs.rgba[i],
                         ours.picture.rgba[i]);
            std::abort();
        }
    return 0;
}
