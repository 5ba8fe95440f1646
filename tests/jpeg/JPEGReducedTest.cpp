// Decoding at 1/2, 1/4 and 1/8 scale: the reduced samples against the full
// decode, and progressive files at 1/8 from their DC scans alone.
#include "JPEGOracle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JPEGOracle;

namespace {

// A reduction is an exponent: 1, 2 and 3 stand for 1/2, 1/4 and 1/8 scale. It stays 0 when the
// importer reports none, so comparing it with the requested value exposes a decode that ignored
// the offer.
struct Reduced {
    Picture picture;
    std::uint32_t reduction = 0;
};

// The importer's decode at the reduction it is offered, top row first.
Reduced importReduced(const std::vector<std::uint8_t>& file, std::uint32_t reduction, bool reference = false)
{
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::Jpeg::Importer importer;
    importer.useReferencePaths(reference);
    // The callback ignores its three arguments and gives the same answer for whatever picture it
    // is asked about, so the test alone decides the scale.
    importer.offerReduction([reduction](std::uint32_t, std::uint32_t, std::uint32_t) { return reduction; });
    importer.attach(stream);
    ZARV::IncrementalBuffer data;
    ZARV::Image::ImageMetadata metadata;
    importer.read(data, metadata);
    Reduced result;
    if (metadata.has(ZARV::Image::reductionKey))
        result.reduction = std::uint32_t(std::stoul(metadata.get(ZARV::Image::reductionKey)));
    Picture& picture = result.picture;
    picture.width = metadata.width;
    picture.height = metadata.height;
    picture.channels = metadata.channels;
    const std::uint32_t stride = picture.width * picture.channels;
    EXPECT_EQ(data.size(), stride * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // The importer stores the bottom row first, while the tests index from the top. With
        // height 6, y = 0 copies stored row 5 and y = 5 copies stored row 0.
        const std::uint8_t* row = data.constData() + std::size_t(picture.height - 1 - y) * stride;
        picture.samples.insert(picture.samples.end(), row, row + stride);
    }
    return result;
}

// Mid-grey with texture: no sample of the full decode is clamped.
Picture softGrey(std::uint32_t width, std::uint32_t height)
{
    Picture picture{width, height, 1, {}};
    std::uint32_t state = 5;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed yields the
            // same texture on each run and platform.
            state = state * 1664525u + 1013904223u;
            // The top three bits of the state add 0 to 7. With the ramps the values run from 80 to
            // at most 80 + 89 + 39 + 7 = 215, which leaves room for coding error before 0 or 255.
            // Clamping would shift the mean of the full decode.
            picture.samples.push_back(std::uint8_t(80 + (x * 90) / width + (y * 40) / height + (state >> 29)));
        }
    return picture;
}

// The byte ranges of each scan's entropy-coded data.
std::vector<std::pair<std::size_t, std::size_t>> scanData(const std::vector<std::uint8_t>& file)
{
    std::vector<std::pair<std::size_t, std::size_t>> scans;
    // Skips the two-byte start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t code = file[at + 1];
        if (code == 0xD9)
            break;
        const std::size_t length = std::size_t(file[at + 2]) << 8 | file[at + 3];
        // The stored length counts its own two bytes but not the marker's two: a length of 17
        // moves on by 19.
        at += 2 + length;
        if (code != 0xDA)
            continue;
        std::size_t end = at;
        // A 0xFF followed by 0x00 is a stuffed data byte and stays inside the range; 0xFF before
        // another value ends it. Restart markers would end it too, so the files passed in must
        // have none.
        while (end + 1 < file.size() && !(file[end] == 0xFF && file[end + 1] != 0x00))
            ++end;
        scans.emplace_back(at, end);
        at = end;
    }
    return scans;
}

} // namespace

TEST(JPEGReducedTest, SamplesAreTheMeansOfTheFullDecode)
{
    // Partial blocks on the right and at the bottom.
    const std::vector<std::uint8_t> file = encode(softGrey(61, 45), {false, 90});
    const Picture full = importBytes(file);
    for (std::uint32_t reduction = 1; reduction <= 3; ++reduction) {
        const Reduced reduced = importReduced(file, reduction);
        ASSERT_EQ(reduced.reduction, reduction);
        const std::uint32_t span = 1u << reduction;
        // Sizes round up: at 1/8, 61 columns give (61 + 7) / 8 = 8 and 45 rows give 6.
        EXPECT_EQ(reduced.picture.width, (61 + span - 1) / span);
        EXPECT_EQ(reduced.picture.height, (45 + span - 1) / span);
        // Compares only samples whose whole square lies inside the picture. At span 8 that is x up
        // to 6, covering columns 0 to 55; the eighth column would cover just five real ones.
        for (std::uint32_t y = 0; (y + 1) * span <= full.height; ++y)
            for (std::uint32_t x = 0; (x + 1) * span <= full.width; ++x) {
                double sum = 0.0;
                for (std::uint32_t j = 0; j < span; ++j)
                    for (std::uint32_t i = 0; i < span; ++i)
                        sum += full.samples[std::size_t(y * span + j) * full.width + x * span + i];
                const double mean = sum / double(span * span);
                // Each full sample is rounded on its own, the reduced one once.
                EXPECT_LE(std::abs(reduced.picture.samples[std::size_t(y) * reduced.picture.width + x] - mean), 1.0)
                    << "1/" << span << " at " << x << ", " << y;
            }
    }
}

TEST(JPEGReducedTest, ProgressiveFilesAtOneEighthGiveTheBaselineBytes)
{
    // DC in two steps of successive approximation, AC bands split.
    const std::vector<jpeg_scan_info> script = {
        {3, {0, 1, 2}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 2},       {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0},
        {1, {0}, 6, 63, 0, 2},      {3, {0, 1, 2}, 0, 0, 1, 0}, {1, {0}, 1, 63, 2, 1}, {1, {0}, 1, 63, 1, 0},
    };
    struct Case {
        const char* name;
        Picture picture;
        Encoding progressive;
    };
    const Case cases[] = {
        {"grey", photoLike(75, 41, 1, 3), {true, 90}},
        {"4:2:0", photoLike(83, 57, 3, 4), {true, 90, 2, 2}},
        {"4:2:2", photoLike(64, 40, 3, 5), {true, 75, 2, 1}},
        {"4:2:0 with successive approximation", photoLike(97, 66, 3, 6), {true, 95, 2, 2, 0, &script}},
    };
    for (const Case& c : cases) {
        // Progressive coding only reorders the quantised coefficients, so the same picture at
        // equal quality and subsampling must give identical bytes, not merely close ones. The scan
        // script goes as well, because its split bands are valid only in a progressive file.
        Encoding baseline = c.progressive;
        baseline.progressive = false;
        baseline.scans = nullptr;
        const Reduced expected = importReduced(encode(c.picture, baseline), 3);
        const std::vector<std::uint8_t> progressive = encode(c.picture, c.progressive);
        for (bool reference : {false, true}) {
            const Reduced got = importReduced(progressive, 3, reference);
            EXPECT_EQ(got.reduction, 3u) << c.name;
            EXPECT_EQ(got.picture.width, expected.picture.width) << c.name;
            EXPECT_EQ(got.picture.samples, expected.picture.samples)
                << c.name << (reference ? ", reference paths" : "");
        }
    }
}

TEST(JPEGReducedTest, AcScansAreNotDecodedAtOneEighth)
{
    const std::vector<std::uint8_t> file = encode(photoLike(80, 64, 3, 9), {true, 90, 2, 2});
    const auto scans = scanData(file);
    ASSERT_GT(scans.size(), 2u);
    ASSERT_GT(scans[1].second - scans[1].first, 8u);
    // The first scan is libjpeg's DC scan; the second, an AC scan, becomes
    // codes that lead nowhere: its band would be refused when decoded.
    std::vector<std::uint8_t> damaged = file;
    // 0xFE forms no marker and needs no stuffing, so the scan keeps its length and the headers
    // after it are still found.
    std::fill(damaged.begin() + long(scans[1].first), damaged.begin() + long(scans[1].second), std::uint8_t(0xFE));
    // Proves that the damage matters to a full decode. Without this, the equality below could hold
    // simply because the altered bytes did no harm.
    EXPECT_ANY_THROW(importBytes(damaged));
    EXPECT_EQ(importReduced(damaged, 3).picture.samples, importReduced(file, 3).picture.samples);
}

TEST(JPEGReducedTest, FilesLongerThanTheReadBufferDecodeAsTheReferencePathsDo)
{
    // Over half a megabyte of entropy-coded data, with restart markers, so that
    // the buffer slides many times, also between a stuffed byte and its 0x00.
    struct Case {
        const char* name;
        Encoding encoding;
    };
    const Case cases[] = {
        {"4:2:0 with restarts", {false, 98, 2, 2, 3}},
        {"4:4:4", {false, 100, 1, 1, 0}},
        {"progressive", {true, 98, 1, 1, 0}},
    };
    const Picture picture = photoLike(1200, 900, 3, 11);
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = encode(picture, c.encoding);
        ASSERT_GT(file.size(), std::size_t(1) << 19) << c.name;
        // Starts at 0 so that the full-size decode is compared between the two paths as well.
        for (std::uint32_t reduction = 0; reduction <= 3; ++reduction) {
            const Reduced fast = importReduced(file, reduction);
            const Reduced reference = importReduced(file, reduction, true);
            EXPECT_EQ(fast.reduction, reduction) << c.name;
            EXPECT_EQ(fast.picture.samples, reference.picture.samples) << c.name << " at 1/" << (1 << reduction);
        }
    }
}
