// Key frames whose header fields are drawn at random and whose modes and
// tokens are random bits, decoded by libwebp and by us: every bit string is
// a valid VP8 stream, so these reach what libwebp's encoder never writes
// (loop-filter deltas, segment values relative to the frame's, a frame
// filter level of 0 under segment levels, large coefficients, any number of
// partitions), and the two decoders must agree to the pixel.

#include "Vp8BooleanEncoder.h"
#include "Vp8Oracle.h"

#include "framework/webp/Vp8Decoder.h"
#include "framework/webp/Vp8Tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Random {
public:
    explicit Random(std::uint32_t seed) : state(seed) {}
    std::uint32_t below(std::uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(state >> 33) % n;
    }
    bool chance(std::uint32_t percent) { return below(100) < percent; }

private:
    std::uint64_t state;
};

// A flag, then where it is set a magnitude of n bits and its sign.
void optionalSigned(Vp8Test::BooleanEncoder& out, Random& random, std::uint32_t n, std::uint32_t percent)
{
    const bool present = random.chance(percent);
    out.literal(present, 1);
    if (present) {
        out.literal(random.below(1u << n), n);
        out.literal(random.below(2), 1);
    }
}

std::vector<std::uint8_t> randomBytes(Random& random, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = std::uint8_t(random.below(256));
    return bytes;
}

// A key frame of the given size: a header of random fields, then random
// bits for the modes and random bytes for the token partitions, each long
// enough that neither decoder runs out of data.
std::vector<std::uint8_t> randomFrame(Random& random, std::uint32_t width, std::uint32_t height)
{
    Vp8Test::BooleanEncoder first;
    first.literal(random.below(4), 2); // colour space, clamping
    const bool segmentation = random.chance(60);
    first.literal(segmentation, 1);
    bool segmentMap = false;
    if (segmentation) {
        segmentMap = random.chance(70);
        first.literal(segmentMap, 1);
        const bool values = random.chance(80);
        first.literal(values, 1);
        if (values) {
            first.literal(random.below(2), 1);
            for (int i = 0; i < 4; ++i)
                optionalSigned(first, random, 7, 70);
            for (int i = 0; i < 4; ++i)
                optionalSigned(first, random, 6, 70);
        }
        if (segmentMap)
            for (int i = 0; i < 3; ++i) {
                const bool set = random.chance(70);
                first.literal(set, 1);
                if (set)
                    first.literal(random.below(256), 8);
            }
    }
    first.literal(random.below(2), 1);                          // simple filter
    first.literal(random.chance(15) ? 0 : random.below(64), 6); // level
    first.literal(random.below(8), 3);                          // sharpness
    const bool deltas = random.chance(60);
    first.literal(deltas, 1);
    if (deltas) {
        const bool update = random.chance(80);
        first.literal(update, 1);
        if (update)
            for (int i = 0; i < 8; ++i)
                optionalSigned(first, random, 6, 60);
    }
    const std::uint32_t partitionBits = random.below(4);
    first.literal(partitionBits, 2);
    first.literal(random.below(128), 7);
    for (int i = 0; i < 5; ++i)
        optionalSigned(first, random, 4, 40);
    first.literal(random.below(2), 1); // keep probabilities
    for (std::uint32_t t = 0; t < ZARV::Webp::BLOCK_TYPES; ++t)
        for (std::uint32_t b = 0; b < ZARV::Webp::COEFFICIENT_BANDS; ++b)
            for (std::uint32_t c = 0; c < ZARV::Webp::TOKEN_CONTEXTS; ++c)
                for (std::uint32_t p = 0; p < ZARV::Webp::TOKEN_PROBABILITIES; ++p) {
                    // Tokens above 4 are made rare: random bits would make
                    // coefficients so large that libwebp's 16-bit vector
                    // transforms overflow where its own plain code does not.
                    const bool rare = p == 3 || p == 6;
                    const bool update = rare || random.chance(10);
                    first.put(update, ZARV::Webp::COEFFICIENT_UPDATE_PROBABILITIES[t][b][c][p]);
                    if (update)
                        first.literal(rare ? 255 : 1 + random.below(255), 8);
                }
    const bool skips = random.chance(70);
    first.literal(skips, 1);
    if (skips)
        first.literal(random.below(256), 8);
    // The modes: any bits are some modes.
    const std::uint32_t macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
    for (std::uint32_t i = 0; i < macroblocks * 80; ++i)
        first.put(random.below(2), 128);
    const std::vector<std::uint8_t> modes = first.finish();

    const std::uint32_t key = 0 | (random.below(4) << 1) | (1 << 4) | std::uint32_t(modes.size() << 5);
    std::vector<std::uint8_t> frame = {std::uint8_t(key),
                                       std::uint8_t(key >> 8),
                                       std::uint8_t(key >> 16),
                                       0x9D,
                                       0x01,
                                       0x2A,
                                       std::uint8_t(width),
                                       std::uint8_t((width >> 8) | (random.below(4) << 6)),
                                       std::uint8_t(height),
                                       std::uint8_t((height >> 8) | (random.below(4) << 6))};
    frame.insert(frame.end(), modes.begin(), modes.end());
    const std::uint32_t partitions = 1u << partitionBits;
    const std::size_t partitionSize = 200 + macroblocks * 120 / partitions;
    for (std::uint32_t p = 0; p + 1 < partitions; ++p)
        for (int k = 0; k < 3; ++k)
            frame.push_back(std::uint8_t(partitionSize >> (8 * k)));
    const std::vector<std::uint8_t> tokens = randomBytes(random, partitionSize * partitions);
    frame.insert(frame.end(), tokens.begin(), tokens.end());
    return frame;
}

#ifdef QUILTO_HAVE_LIBWEBP
// The number of bytes where our decode of a random frame differs from libwebp's.
void expectAgreement(Random& random, std::uint32_t width, std::uint32_t height, int trial)
{
    const std::vector<std::uint8_t> payload = randomFrame(random, width, height);
    const Vp8Oracle::Rgb reference = Vp8Oracle::decode(Vp8Oracle::riff(payload));
    ASSERT_EQ(reference.width, width) << "libwebp refused trial " << trial;
    const ZARV::Webp::Vp8Picture ours = ZARV::Webp::decodeVp8(payload.data(), payload.size());
    ASSERT_EQ(ours.rgb.size(), reference.pixels.size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < ours.rgb.size(); ++i)
        if (ours.rgb[i] != reference.pixels[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << "trial " << trial << " (" << width << " × " << height << "), first at pixel "
                             << first / 3 % width << ", " << first / 3 / width;
}
#endif

TEST(Vp8RandomStreamTest, AgreesWithLibwebpOnRandomStreams)
{
#ifndef QUILTO_HAVE_LIBWEBP
    GTEST_SKIP() << "libwebp is not installed";
#else
    Random random(2024);
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t width = 1 + random.below(trial % 10 ? 70 : 300);
        const std::uint32_t height = 1 + random.below(trial % 10 ? 70 : 200);
        expectAgreement(random, width, height, trial);
    }
#endif
}

// Frames taller than the rows of macroblocks the decoder holds at a time.
TEST(Vp8RandomStreamTest, AgreesWithLibwebpOnTallFrames)
{
#ifndef QUILTO_HAVE_LIBWEBP
    GTEST_SKIP() << "libwebp is not installed";
#else
    Random random(77);
    for (int trial = 0; trial < 6; ++trial) {
        const std::uint32_t width = 1 + random.below(40);
        const std::uint32_t height = 500 + random.below(700);
        expectAgreement(random, width, height, trial);
    }
#endif
}

} // namespace
