// Shrinking a JPEG while it is decoded against the full decode the resampler
// would otherwise halve: the resampled pictures and the patterns made from them.
#include "app/picture/ShrinkOnLoad.h"
#include "app/picture/ResampledPicture.h"
#include "app/picture/RgbPicture.h"
#include "framework/core/Color.h"
#include "framework/core/Hyperrectangle.h"
#include "tests/app/PictureFiles.h"
#include "tests/jpeg/JPEGOracle.h"
#include "tests/support/PhotoLikePictures.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace QuiltoTest;
using ZARV::Signal;
using ZARV::Tuple;

namespace {

// The benchmark's kind of photo: strong noise over gradients.
JPEGOracle::Picture noisyGradients(std::uint32_t width, std::uint32_t height)
{
    JPEGOracle::Picture p{width, height, 3, {}};
    // A fixed, nonzero start: xorshift would stay at zero for good, and a repeated call with one
    // size must give the same picture.
    std::uint32_t state = 20240707;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Red rises to the right, green downwards, blue towards the top right. As y stays
            // below height, the unsigned x + height - y can't wrap, and the quotients stay within
            // 0 to 254.
            const int base[3] = {int(x * 255 / width), int(y * 255 / height),
                                 int((x + height - y) * 255 / (width + height))};
            for (int b : base) {
                // The state advances once per channel, not per pixel, so the noise also varies in
                // colour and chroma subsampling has something to lose.
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // The remainder is taken while unsigned, so it is 0 to 40 and the noise -20 to 20.
                // A base of 250 with noise 15 would give 265 and is held at 255.
                p.samples.push_back(std::uint8_t(std::clamp(b + int(state % 41) - 20, 0, 255)));
            }
        }
    return p;
}

JPEGOracle::Picture fromPhotoLike(const PhotoLikePicture& picture)
{
    return {picture.width, picture.height, 3, picture.rgb};
}

// The picture as the picture command sees it, decoded with at most `most` halvings.
Signal<3, unsigned char> decoded(const std::vector<std::uint8_t>& file, std::uint32_t most, std::uint32_t& halvings)
{
    Quilto::ImageRequest request;
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::Jpeg::Importer importer;
    // The offer has to be in place before read decodes. It ignores what the importer passes and
    // answers `most`, so the caller decides the reduction; 0 asks for the full decode.
    importer.offerReduction([most](std::uint32_t, std::uint32_t, std::uint32_t) { return most; });
    importer.attach(stream);
    importer.read(request.data, request.metadata);
    // A picture without the "reduction" entry counts as not halved. The caller compares this
    // report with what it allowed.
    halvings = request.metadata.has("reduction") ? std::uint32_t(std::stoul(request.metadata.get("reduction"))) : 0;
    return Quilto::rgbPicture(request);
}

// The mean shows a drift over the whole picture, the largest difference a single bad pixel that
// the mean would hide.
struct Fidelity {
    double meanDifference = 0.0; // CIEDE2000
    int largestChannelDifference = 0;
};

// Resampled as the picture command does for a board whose layer spans `board`.
Fidelity compare(const std::vector<std::uint8_t>& file, unsigned board, std::uint32_t expectedHalvings)
{
    std::uint32_t none = 0, halvings = 0;
    Signal<3, unsigned char> full = decoded(file, 0, none);
    // Dimension 0 holds the colour channels, so width and height are 1 and 2. They are taken here
    // because `full` is moved from further down.
    const Tuple<2, unsigned> size(full.dimensions()[1], full.dimensions()[2]);
    const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(board, board), std::nullopt);
    const std::uint32_t allowed = shrink.halvings(size[0], size[1], 1);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; a mismatch is
    // reported and the comparison still runs.
    EXPECT_EQ(allowed, expectedHalvings);
    Signal<3, unsigned char> small = decoded(file, allowed, halvings);
    EXPECT_EQ(halvings, allowed);
    // The target is dereferenced unchecked, so callers must pass a picture and board for which
    // there is one. It comes from the full size for both pictures, which makes their pixels pair
    // up one to one.
    const Tuple<2, unsigned> target = *shrink.target(size);
    const Signal<3, unsigned char> reference = Quilto::resampledPicture(std::move(full), target);
    // The small picture can't tell the full size by itself: rounded up, widths of 997 and 1000
    // both become 125 after three halvings. So the halvings and the full size are handed over too.
    const Signal<3, unsigned char> shrunk =
        Quilto::resampledPicture(std::move(small), target, shrink.reducedPicture(halvings, size, 1));
    EXPECT_EQ(shrunk.dimensions(), reference.dimensions());
    Fidelity fidelity;
    const std::size_t pixels = std::size_t(target[0]) * target[1];
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* a = reference.data() + 3 * i;
        const unsigned char* b = shrunk.data() + 3 * i;
        const auto colour = [](const unsigned char* p) {
            return ZARV::Color(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f).toLab();
        };
        // Dividing each term by the pixel count makes the running sum the mean. Clamped pixels
        // count here, though they are left out of the largest difference.
        fidelity.meanDifference += ZARV::ciede2000(colour(a), colour(b)) / double(pixels);
        // Near black and white the full decode clamps pixels that the means do not.
        bool clamped = false;
        // One channel outside 24 to 231 excludes the whole pixel: (20, 128, 128) is skipped for
        // its red alone.
        for (unsigned c = 0; c < 3; ++c)
            clamped = clamped || a[c] < 24 || a[c] > 231;
        for (unsigned c = 0; c < 3 && !clamped; ++c)
            fidelity.largestChannelDifference =
                std::max(fidelity.largestChannelDifference, std::abs(int(a[c]) - int(b[c])));
    }
    return fidelity;
}

// h and v are the sampling factors given to the encoder: 2 and 1 keep half the chroma columns, 2
// and 2 half the rows as well.
struct Sampling {
    const char* name;
    int h, v;
    bool progressive;
};

const Sampling samplings[] = {
    {"4:4:4", 1, 1, false}, {"4:2:2", 2, 1, false}, {"4:2:0", 2, 2, false}, {"4:2:0 progressive", 2, 2, true}};

} // namespace

TEST(ShrinkOnLoadTest, ResampledPicturesStayCloseToTheFullDecode)
{
    struct Case {
        std::string name;
        JPEGOracle::Picture picture;
        unsigned board;
        std::uint32_t halvings;
    };
    std::vector<Case> cases;
    // The smaller the board, the more halvings are expected, so these three boards cover one, two
    // and three halvings for each photo.
    for (const PhotoLikePicture& picture : photoLikePictures(20))
        for (const auto& [board, halvings] : {std::pair{28u, 3u}, {60u, 2u}, {120u, 1u}})
            cases.push_back({picture.name, fromPhotoLike(picture), board, halvings});
    // Odd sizes: partial blocks and MCUs on the right and at the bottom.
    cases.push_back({"noisy 997x751", noisyGradients(997, 751), 28, 3});
    // 203 / 20 is about 10, which allows three halvings by the resampler; less two leaves one.
    cases.push_back({"noisy 203x157", noisyGradients(203, 157), 20, 1});
    cases.push_back({"noisy 403x307", noisyGradients(403, 307), 28, 1});
    // The same picture as before on a smaller board: 403 / 28 is about 14, three halvings less
    // two, while 403 / 12 is about 33, five less two.
    cases.push_back({"noisy 403x307", noisyGradients(403, 307), 12, 3});
    for (const Case& c : cases)
        for (const Sampling& sampling : samplings) {
            const auto file = JPEGOracle::encode(c.picture, {sampling.progressive, 90, sampling.h, sampling.v});
            const Fidelity fidelity = compare(file, c.board, c.halvings);
            const std::string name = c.name + " " + sampling.name + " on " + std::to_string(c.board);
            EXPECT_LE(fidelity.meanDifference, 0.5) << name;
            EXPECT_LE(fidelity.largestChannelDifference, 2) << name;
        }
}

// Checks the arithmetic alone, without decoding. 4000 / 28 is about 142, or seven halvings; less
// two would be five, but three, one eighth, is the most. 200 / 28 is about 7, two halvings, which
// leaves none.
TEST(ShrinkOnLoadTest, HalvesNoMoreOftenThanTheResamplerLessTwo)
{
    // The board's layer spans 28 × 28 (a square board of 29).
    struct Case {
        const char* name;
        unsigned width, height, orientation;
        // Left, top, width and height. The crop's edges must fall on whole pixels of the reduced
        // picture: a left edge of 4 divides by 4 but not by 8, so two halvings; 8 + 3990 = 3998
        // divides by 2 alone, so one. 8 + 3993 = 4001 lies beyond the picture and gives none.
        std::optional<Quilto::PictureBox> crop;
        std::uint32_t halvings;
    };
    const Case cases[] = {
        {"12 MP, halved seven times", 4000, 3000, 1, std::nullopt, 3},
        {"halved three times", 400, 300, 1, std::nullopt, 1},
        {"halved twice", 200, 150, 1, std::nullopt, 0},
        {"stored on its side", 3000, 4000, 6, std::nullopt, 3},
        {"crop on whole eighths", 4000, 3000, 1, Quilto::PictureBox{8, 16, 2400, 1600}, 3},
        {"crop on whole quarters", 4000, 3000, 1, Quilto::PictureBox{4, 16, 2400, 1600}, 2},
        {"crop on whole halves", 4000, 3000, 1, Quilto::PictureBox{2, 16, 2400, 1600}, 1},
        {"crop on an odd column", 4000, 3000, 1, Quilto::PictureBox{1, 16, 2400, 1600}, 0},
        {"crop to the right and bottom edges", 4000, 3000, 1, Quilto::PictureBox{8, 16, 3992, 2984}, 3},
        {"crop ending on an even column", 4000, 3000, 1, Quilto::PictureBox{8, 16, 3990, 1600}, 1},
        {"crop of a turned picture", 4000, 3000, 6, Quilto::PictureBox{8, 16, 2400, 1600}, 0},
        {"crop beyond the picture", 4000, 3000, 1, Quilto::PictureBox{8, 16, 3993, 1600}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quilto::ShrinkOnLoad(Tuple<2, unsigned>(28, 28), c.crop).halvings(c.width, c.height, c.orientation),
                  c.halvings)
            << c.name;
}

namespace {

std::string asString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The full decode as a PPM, turned as the orientation says (1, 3 or 6).
std::string fullDecode(const std::vector<std::uint8_t>& file, unsigned orientation)
{
    const JPEGOracle::Picture p = JPEGOracle::importBytes(file);
    const bool turned = orientation == 6;
    // Orientation 6 swaps the sides: 997 × 751 is shown as 751 × 997. Values other than 3 and 6
    // leave the picture as stored.
    const std::uint32_t width = turned ? p.height : p.width, height = turned ? p.width : p.height;
    Rows rows(height);
    for (std::uint32_t r = 0; r < height; ++r)
        for (std::uint32_t c = 0; c < width; ++c) {
            // The stored column and row shown at column c of row r.
            const std::uint32_t x = orientation == 6 ? r : orientation == 3 ? p.width - 1 - c : c;
            // With orientation 6 the top left shows stored column 0 of the last row, a clockwise
            // quarter turn. With 3 it shows the last column of the last row.
            const std::uint32_t y = orientation == 6 ? p.height - 1 - c : orientation == 3 ? p.height - 1 - r : r;
            const std::uint8_t* pixel = &p.samples[(std::size_t(y) * p.width + x) * 3];
            rows[r].insert(rows[r].end(), pixel, pixel + 3);
        }
    return ppm(rows);
}

// An APP1 Exif payload whose only tag is the orientation.
JPEGOracle::FileKind exifOrientation(std::uint8_t value)
{
    // The payload alone, without marker code and length; the test with the late orientation has to
    // write those itself.
    std::vector<std::uint8_t> payload = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42,    0, 8, 0, 0, 0, 1, 0,
                                         0x12, 0x01, 3,   0,   1, 0, 0,   0,   value, 0, 0, 0, 0, 0, 0, 0};
    return {JCS_UNKNOWN, {{JPEG_APP0 + 1, payload}}};
}

} // namespace

// Runs the program on the JPEG, which it may shrink, and on a PPM of the full decode, then
// compares the patterns. A few cells may tip to another bead colour, hence a share and not
// equality.
TEST(ShrinkOnLoadTest, PatternsKeepTheFullDecodesCells)
{
    struct Case {
        std::string name;
        JPEGOracle::Picture picture;
        JPEGOracle::Encoding encoding;
        unsigned orientation;
    };
    std::vector<Case> cases;
    for (const PhotoLikePicture& picture : photoLikePictures(20))
        cases.push_back({picture.name, fromPhotoLike(picture), {false, 90, 2, 2}, 1});
    cases.push_back({"noisy progressive", noisyGradients(997, 751), {true, 90, 2, 2}, 1});
    cases.push_back({"noisy, turned 90°", noisyGradients(997, 751), {false, 90, 2, 1}, 6});
    cases.push_back({"noisy, turned 180°", noisyGradients(997, 751), {false, 90, 1, 1}, 3});
    // The crop's edges, 16, 8, 656 and 488, are multiples of 8, so it doesn't stand in the way of
    // three halvings for an upright picture.
    const std::vector<std::vector<std::string>> optionSets = {
        {"--pegboard", "square", "29"},
        {"--pegboard", "hex", "20"},
        {"--pegboard", "circle", "12", "--perceptual"},
        {"--pegboard", "square", "29", "--crop", "16", "8", "640", "480"},
        {"--pegboard", "square", "29", "--transparent-color", "0.5", "0.5", "0.5", "--transparent-threshold", "0.2"},
    };
    const std::string directory = makeTempDirectory();
    auto pattern = [&](const std::string& picture, const std::vector<std::string>& options) {
        std::vector<std::string> arguments = {"picture", picture, "palettes/hama.txt", "out.txt"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const RunResult result = runQuilto(arguments, directory);
        EXPECT_EQ(result.exitCode, 0) << picture << ": " << result.err;
        // Read at once, because the next run writes to the same out.txt.
        return readFile(directory + "/out.txt");
    };
    for (const Case& c : cases) {
        const auto file = JPEGOracle::encode(c.picture, c.encoding,
                                             c.orientation == 1 ? JPEGOracle::FileKind{}
                                                                : exifOrientation(std::uint8_t(c.orientation)));
        writeFile(directory + "/photo.jpg", asString(file));
        // The PPM carries no orientation, so its pixels are already turned as the program should
        // show the JPEG.
        writeFile(directory + "/full.ppm", fullDecode(file, c.orientation));
        for (const auto& options : optionSets) {
            const double kept = sameCells(pattern("photo.jpg", options), pattern("full.ppm", options));
            // The option count tells the three square boards apart in a failure: 3 options plain,
            // 8 with the crop, 9 with the transparent colour.
            EXPECT_GE(kept, 0.95) << c.name << " " << options[1] << " " << options.size();
        }
    }
}

TEST(ShrinkOnLoadTest, AnOrientationAfterTheFrameThatForbidsShrinkingGivesTheFullDecode)
{
    // The crop may shrink an upright picture, not a turned one; the file
    // tells that it is turned only after its frame header.
    const auto plain = JPEGOracle::encode(noisyGradients(997, 751), {false, 90, 2, 2});
    const JPEGOracle::FileKind exif = exifOrientation(6);
    std::vector<std::uint8_t> late;
    // Walks the segments from just after the two-byte start marker; the bound keeps the four
    // header bytes read below inside the file.
    for (std::size_t at = 2; at + 4 <= plain.size();) {
        // Big-endian, and counting its own two bytes but not the marker's: a length of 17 means
        // the next segment starts 19 bytes on.
        const std::size_t length = std::size_t(plain[at + 2]) << 8 | plain[at + 3];
        // 0xC0 is the baseline frame header, which fits because `plain` is encoded as not
        // progressive.
        if (plain[at + 1] == 0xC0) {
            late.assign(plain.begin(), plain.begin() + long(at + 2 + length));
            // The length includes its own two bytes: 32 of payload give 34, so the high byte can
            // be 0.
            late.insert(late.end(), {0xFF, 0xE1, 0, std::uint8_t(exif.markers[0].payload.size() + 2)});
            late.insert(late.end(), exif.markers[0].payload.begin(), exif.markers[0].payload.end());
            late.insert(late.end(), plain.begin() + long(at + 2 + length), plain.end());
            break;
        }
        at += 2 + length;
    }
    // Stays empty if the walk met no baseline frame header, and then there is nothing to test.
    ASSERT_FALSE(late.empty());
    const std::string directory = makeTempDirectory();
    writeFile(directory + "/photo.jpg", asString(late));
    // Made from `plain`, turned by hand: the inserted marker changes no pixels, just how they are
    // shown.
    writeFile(directory + "/full.ppm", fullDecode(plain, 6));
    std::string patterns[2];
    for (int i = 0; i < 2; ++i) {
        const RunResult result = runQuilto({"picture", i == 0 ? "photo.jpg" : "full.ppm", "palettes/hama.txt",
                                            "out.txt", "--pegboard", "square", "29", "--crop", "16", "8", "640", "480"},
                                           directory);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        patterns[i] = readFile(directory + "/out.txt");
    }
    // Exact equality, unlike the 95% above: without shrinking both runs start from the same
    // pixels.
    EXPECT_EQ(patterns[0], patterns[1]);
}
