// Whatever giflib and we both decode must give the same pixels: the first
// image on the logical screen, as the oracle in tests/gif composes it.
#include "fuzz/FuzzTarget.h"

#include "framework/image/ImageMetadata.h"
#include "tests/gif/GifOracle.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Larger screens are left to the other harness: giflib would take too long.
constexpr std::uint64_t LARGEST = std::uint64_t(1) << 22;

std::optional<GifTest::Screen> ours(const std::uint8_t* data, std::size_t size)
{
    std::optional<GifTest::Screen> result;
    Fuzz::refuseCleanly([&] {
        ZARV::Image::ImageMetadata metadata;
        result = GifTest::readWithImporter(data, size, metadata);
    });
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (GifTest::screenPixels(data, size) > LARGEST)
        return 0;
    const std::optional<GifTest::Screen> mine = ours(data, size);
    if (!mine)
        return 0;
    const std::optional<GifTest::Screen> theirs = GifTest::decode(GifTest::Bytes(data, data + size), LARGEST);
    if (!theirs)
        return 0;
    if (mine->width != theirs->width || mine->height != theirs->height || mine->channels != theirs->channels) {
        std::fprintf(stderr, "we read %u x %u x %u, giflib %u x %u x %u\n", mine->width, mine->height, mine->channels,
                     theirs->width, theirs->height, theirs->channels);
        std::abort();
    }
    for (std::size_t i = 0; i < mine->pixels.size(); ++i)
        if (mine->pixels[i] != theirs->pixels[i]) {
            std::fprintf(stderr, "byte %zu: we %u, giflib %u\n", i, mine->pixels[i], theirs->pixels[i]);
            std::abort();
        }
    return 0;
}
