#include "framework/core/Exception.h"
#include "framework/webp/Vp8Decoder.h"
#include "tests/webp/Vp8Oracle.h"

#include <cstdio>
#include <cstdlib>

// The bytes are a VP8 frame from its tag on, given to libwebp's plain C
// decode in a file of their own and to our decoder (with the file's padding
// byte, which libwebp reads as data): both must refuse it, or both decode it
// to the same pixels.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two decodes and a comparison of every byte a picture: as the lossless
    // harness, no more than 2^18 pixels.
    if (size >= 10 && std::uint64_t((data[6] | data[7] << 8) & 0x3FFF) * ((data[8] | data[9] << 8) & 0x3FFF) >
                          (std::uint64_t(1) << 18))
        return 0;
    const std::vector<std::uint8_t> payload(data, data + size);
    const Vp8Oracle::Rgb theirs = Vp8Oracle::decodePlain(Vp8Oracle::riff(payload));
    const std::vector<std::uint8_t> read = Vp8Oracle::asLibwebpReadsIt(payload);
    ZARV::Webp::Vp8Picture ours;
    std::string refusal;
    try {
        ours = ZARV::Webp::decodeVp8(read.data(), read.size());
    } catch (const ZARV::Exception& e) {
        refusal = e.message();
    }
    if (theirs.pixels.empty() != !refusal.empty()) {
        std::fprintf(stderr, "libwebp %s, we %s\n", theirs.pixels.empty() ? "refuses" : "decodes",
                     refusal.empty() ? "decode" : refusal.c_str());
        std::abort();
    }
    if (!refusal.empty())
        return 0;
    if (theirs.width != ours.width || theirs.height != ours.height) {
        std::fprintf(stderr, "libwebp %u x %u, we %u x %u\n", theirs.width, theirs.height, ours.width, ours.height);
        std::abort();
    }
    for (std::size_t i = 0; i < ours.rgb.size(); ++i)
        if (ours.rgb[i] != theirs.pixels[i]) {
            std::fprintf(stderr, "pixel %zu channel %zu: libwebp %d, we %d\n", i / 3, i % 3, theirs.pixels[i],
                         ours.rgb[i]);
            std::abort();
        }
    return 0;
}
