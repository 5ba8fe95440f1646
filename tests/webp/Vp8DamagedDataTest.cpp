// Damaged VP8 payloads: a clear error where the frame's layout is broken,
// and never a read outside the data, whatever the bytes.

#include "Vp8Oracle.h"

#include "framework/core/Exception.h"
#include "framework/webp/Vp8Decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Vp8Oracle;

namespace {

// The message of the format error that decoding raises; empty if it decodes.
std::string failure(const std::vector<std::uint8_t>& payload)
{
    try {
        const ZARV::Webp::Vp8Picture picture = ZARV::Webp::decodeVp8(payload.data(), payload.size());
        // Checked here so that each successful decode in these tests also proves its buffer size.
        EXPECT_EQ(picture.rgb.size(), std::size_t(picture.width) * picture.height * 3);
        return {};
    } catch (const ZARV::Migration::FormatException& e) {
        // Only format errors are turned into text; another exception type escapes and fails the
        // test that called.
        return e.detail;
    }
}

#ifdef QUILTO_HAVE_LIBWEBP
// partitions is the base-2 logarithm of the number of token partitions: 0 gives one, 2 gives four
// and 3 gives eight.
std::vector<std::uint8_t> payloadOf(std::uint32_t width, std::uint32_t height, int partitions)
{
    Settings settings;
    settings.partitions = partitions;
    settings.method = 2;
    return vp8Payload(encode(texture(width, height, 20, width * height), settings));
}

// The first three bytes are a little-endian number with flags in the low 5 bits and the first
// partition's size above them; the partition follows the 10-byte header. Bytes 0x90 0x0C 0x00 make
// 3216, which shifted right by 5 is 100, so the partition ends at offset 110.
std::uint32_t firstPartitionEnd(const std::vector<std::uint8_t>& payload)
{
    return 10 + ((payload[0] | (payload[1] << 8) | (std::uint32_t(payload[2]) << 16)) >> 5);
}
#endif

// damage edits a copy of a good payload in place; message is the whole text expected from
// failure().
struct HeaderFault {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string message;
};

TEST(Vp8DamagedDataTest, BrokenLayoutIsNamed)
{
#ifndef QUILTO_HAVE_LIBWEBP
    GTEST_SKIP() << "libwebp is not installed";
#else
    const std::vector<std::uint8_t> good = payloadOf(40, 70, 2);
    ASSERT_GT(good.size(), 100u);
    ASSERT_EQ(failure(good), "");
    const std::uint32_t firstEnd = firstPartitionEnd(good);
    // Four partitions store three sizes of 3 bytes each, since the last one takes whatever data
    // remains. Token data therefore starts 9 bytes after the first partition.
    const std::uint32_t table = firstEnd + 9;
    // Start of the second token partition, found by adding the first one's stored size. Cutting
    // one byte before it leaves partition 1 incomplete.
    const std::uint32_t second = table + (good[firstEnd] | (good[firstEnd + 1] << 8) | (good[firstEnd + 2] << 16));
    ASSERT_LT(second, good.size());
    const HeaderFault faults[] = {
        {"short", [](auto& p) { p.resize(9); }, "VP8 data of 9 bytes is shorter than a key frame header."},
        {"inter frame", [](auto& p) { p[0] |= 1; }, "VP8 frame is not a key frame."},
        {"version", [](auto& p) { p[0] = std::uint8_t((p[0] & ~0x0E) | (5 << 1)); },
         "VP8 frame has the unknown version 5."},
        {"hidden", [](auto& p) { p[0] &= ~0x10; }, "VP8 frame is marked as not to be shown."},
        {"start code", [](auto& p) { p[4] = 0x02; }, "VP8 key frame lacks its start code."},
        {"no width",
         [](auto& p) {
             // The width is the low 14 bits of bytes 6 and 7. The mask keeps the top two bits,
             // which hold the scaling, so only the width becomes zero.
             p[6] = 0;
             p[7] &= 0xC0;
         },
         "VP8 frame has no pixels (0 × 70)."},
        {"no height",
         [](auto& p) {
             p[8] = 0;
             p[9] = 0;
         },
         "VP8 frame has no pixels (40 × 0)."},
        {"first partition", [&](auto& p) { p.resize(firstEnd - 1); },
         "VP8 first partition of " + std::to_string(firstEnd - 10) + " bytes runs past the end of the data."},
        {"size table", [&](auto& p) { p.resize(firstEnd + 8); },
         "VP8 sizes of 4 token partitions run past the end of the data."},
        {"inner partition", [&](auto& p) { p.resize(second - 1); },
         "VP8 token partition 1 of 4 lies beyond the end of the data."},
        {"empty last partition",
         [&](auto& p) {
             // Adds the first three sizes to reach the start of the fourth partition. Cutting
             // there keeps the others whole and leaves the last with no bytes at all.
             std::uint32_t end = table;
             for (int i = 0; i < 3; ++i)
                 end += p[firstEnd + 3 * i] | (p[firstEnd + 3 * i + 1] << 8) | (p[firstEnd + 3 * i + 2] << 16);
             p.resize(end);
         },
         "VP8 token partition 4 of 4 lies beyond the end of the data."},
    };
    for (const HeaderFault& fault : faults) {
        // Each fault starts from the good payload, so faults do not pile up and each message has a
        // single cause.
        std::vector<std::uint8_t> damaged = good;
        fault.damage(damaged);
        EXPECT_EQ(failure(damaged), fault.message) << fault.name;
    }
#endif
}

// Cut short or damaged, a frame is refused where libwebp's plain C decode
// refuses it and otherwise decodes to the same pixels. Random token bytes
// reach what no encoder writes: a coder state outside its interval, where
// the sign of a coefficient decides by 32-bit arithmetic, and partitions
// read past their end.
TEST(Vp8DamagedDataTest, AgreesWithLibwebpOnCutAndDamagedFrames)
{
#ifndef QUILTO_HAVE_LIBWEBP
    GTEST_SKIP() << "libwebp is not installed";
#else
    // apply takes the seed by reference and advances it, so trials differ from one another while a
    // whole run stays repeatable.
    struct Damage {
        const char* name;
        int partitions;
        int trials;
        std::function<void(std::vector<std::uint8_t>&, std::uint32_t firstEnd, std::uint32_t& seed)> apply;
    };
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    const auto next = [](std::uint32_t& seed) { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    const Damage damages[] = {
        {"cut", 0, 300,
         [&](auto& p, std::uint32_t firstEnd, std::uint32_t& seed) {
             // The new length runs from firstEnd + 1 to one less than the old size. With firstEnd
             // 100 and 200 bytes that is 101 to 199: some token data always stays and at least one
             // byte is always lost.
             p.resize(firstEnd + 1 + next(seed) % (p.size() - firstEnd - 1));
         }},
        {"cut, four partitions", 2, 300,
         [&](auto& p, std::uint32_t firstEnd, std::uint32_t& seed) {
             // With four partitions the same cut can also land in the size table or in an earlier
             // partition, not just in the last one.
             p.resize(firstEnd + 1 + next(seed) % (p.size() - firstEnd - 1));
         }},
        {"random tokens", 0, 2000,
         [&](auto& p, std::uint32_t firstEnd, std::uint32_t& seed) {
             // With a single partition there is no size table, so everything from firstEnd on is
             // token data and the layout stays valid.
             for (std::size_t at = firstEnd; at < p.size(); ++at)
                 p[at] = std::uint8_t(next(seed));
         }},
        {"flipped token bytes", 0, 1000,
         [&](auto& p, std::uint32_t firstEnd, std::uint32_t& seed) {
             // The mask is 1 to 255, never 0, so each hit changes its byte, though two hits on the
             // same byte can cancel out.
             for (int k = 0; k < 3; ++k)
                 p[firstEnd + next(seed) % (p.size() - firstEnd)] ^= std::uint8_t(1 + next(seed) % 255);
         }},
        {"flipped mode bytes", 2, 1000,
         [&](auto& p, std::uint32_t firstEnd, std::uint32_t& seed) {
             // Offsets run from 10 to firstEnd - 1, which spares the frame header and the
             // partition sizes, so damage shows up in the decoding and not in the layout.
             for (int k = 0; k < 3; ++k)
                 p[10 + next(seed) % (firstEnd - 10)] ^= std::uint8_t(1 + next(seed) % 255);
         }},
    };
    for (const Damage& damage : damages) {
        Settings settings;
        settings.partitions = damage.partitions;
        const std::vector<std::uint8_t> good = vp8Payload(encode(texture(64, 64, 20, 7), settings));
        const std::uint32_t firstEnd = firstPartitionEnd(good);
        std::uint32_t seed = 5;
        int refused = 0, decoded = 0;
        for (int trial = 0; trial < damage.trials; ++trial) {
            std::vector<std::uint8_t> damaged = good;
            damage.apply(damaged, firstEnd, seed);
            // libwebp gets the damaged bytes in a RIFF wrapper, and this has to happen before the
            // next line replaces them with the form that our decoder is given.
            const Rgb reference = decodePlain(riff(damaged));
            damaged = asLibwebpReadsIt(damaged);
            const std::string message = failure(damaged);
            // An empty picture is how the reference reports a refusal. Only the fact of refusing
            // has to agree, not the wording.
            if (reference.pixels.empty()) {
                ++refused;
                EXPECT_NE(message, "") << damage.name << ", trial " << trial << ": libwebp refuses it";
                continue;
            }
            ++decoded;
            // This has to be an assertion that ends the test: after a failure the decode below
            // would throw the same error.
            ASSERT_EQ(message, "") << damage.name << ", trial " << trial << ": libwebp decodes it";
            const ZARV::Webp::Vp8Picture ours = ZARV::Webp::decodeVp8(damaged.data(), damaged.size());
            EXPECT_TRUE(ours.rgb == reference.pixels) << damage.name << ", trial " << trial;
        }
        // Cuts are mostly refused; damaged bytes mostly decode.
        if (std::string(damage.name).starts_with("cut")) {
            // Guards against a comparison that says nothing, such as every trial being refused.
            // For 300 cuts, more than 150 must be refused.
            EXPECT_GT(refused, damage.trials / 2) << damage.name;
        } else {
            EXPECT_GT(decoded, damage.trials / 2) << damage.name;
        }
    }
    // Data cut short is named as such.
    const std::vector<std::uint8_t> good = payloadOf(48, 48, 0);
    // Ten bytes off the only token partition leave the layout valid, so the error comes from the
    // decoder running out of data.
    EXPECT_EQ(failure(std::vector<std::uint8_t>(good.begin(), good.end() - 10)), "lossy data ends early");
#endif
}

TEST(Vp8DamagedDataTest, CorruptBytesStayInBounds)
{
#ifndef QUILTO_HAVE_LIBWEBP
    GTEST_SKIP() << "libwebp is not installed";
#else
    for (int partitions : {0, 3}) {
        // Neither side is a multiple of 16, so the last column and row of 16-pixel blocks are only
        // partly visible: 37 × 29 takes 3 × 2 blocks.
        const std::vector<std::uint8_t> good = payloadOf(37, 29, partitions);
        std::uint32_t seed = 99;
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<std::uint8_t> damaged = good;
            // One to four hits per trial. Odd trials make 2 or 4 anywhere in the payload, even
            // ones 1 or 3 within the first 40 bytes, so the payload must be at least that long.
            for (int k = 0; k < 1 + trial % 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                // Header bytes get hit as often as the rest.
                const std::size_t at = (seed >> 8) % (trial % 2 ? damaged.size() : 40);
                damaged[at] ^= std::uint8_t(1 + (seed >> 24) % 255);
            }
            // Either outcome is fine; what counts is that nothing else happens.
            failure(damaged);
        }
    }
#endif
}

} // namespace
