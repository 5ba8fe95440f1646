// Lossy pictures with and without their alpha chunk, as libwebp's encoder
// writes them: colour within 2 per channel of libwebp's default decode,
// alpha exact, whatever the alpha chunk's compression and filter.
#include "tests/webp/WebPTestSupport.h"

#include <gtest/gtest.h>

using namespace WebPTest;

namespace {

// The largest difference per channel between our decode and libwebp's.
std::array<int, 4> differences(const std::string& file, unsigned channels)
{
    // libwebp's decode is the reference. decodeWithLibwebp returns an empty picture when it
    // refuses the file, while decodeWithImporter lets its exception escape and so ends the test.
    const Picture expected = decodeWithLibwebp(file);
    const Decoded ours = decodeWithImporter(file);
    EXPECT_EQ(ours.channels, channels);
    // -1 means that no comparison took place. It fails both checks in expectClose, at least 0 for
    // the colours and exactly 0 for alpha, whereas zeros here would let a refused or wrongly sized
    // picture pass.
    std::array<int, 4> largest = {-1, -1, -1, -1};
    // decodeWithImporter fills width x height x 4 bytes, so equal dimensions make the indexing
    // below valid for both pictures.
    if (ours.picture.width != expected.width || ours.picture.height != expected.height || expected.rgba.empty())
        return largest;
    largest = {0, 0, 0, 0};
    // With four bytes a pixel, i % 4 is the channel: byte 5 is the green of the second pixel.
    for (std::size_t i = 0; i < expected.rgba.size(); ++i)
        largest[i % 4] = std::max(largest[i % 4], std::abs(int(expected.rgba[i]) - int(ours.picture.rgba[i])));
    return largest;
}

void expectClose(const std::string& file, unsigned channels, const std::string& what)
{
    const std::array<int, 4> d = differences(file, channels);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(d[c], 0) << what;
        EXPECT_LE(d[c], 2) << what << ", channel " << c;
    }
    // A decode of three channels gets alpha 255 from decodeWithImporter, so this check holds for
    // opaque files too.
    EXPECT_EQ(d[3], 0) << what << ": alpha";
}

// The lossy bitstream of `lossy` in an extended file with the given alpha
// chunk payload, as a muxer would put them together.
std::string withAlphaChunk(const std::string& lossy, int width, int height, const std::string& alpha)
{
    // The extended header holds a flags byte, three reserved bytes, then width and height less one
    // in three bytes each. A width of 29 is stored as 28, that is 1C 00 00. Flag 0x10 announces
    // the alpha chunk.
    std::string header(10, '\0');
    header[0] = 0x10;
    setLe(header, 4, std::uint32_t(width - 1), 3);
    setLe(header, 7, std::uint32_t(height - 1), 3);
    // The space in "VP8 " matters: it selects the lossy chunk, which is copied with its own size
    // field and padding. A file without one makes substr throw. The alpha chunk has to come before
    // the bitstream it belongs to.
    return riff(chunk("VP8X", header) + chunk("ALPH", alpha) + lossy.substr(lossy.find("VP8 ")));
}

} // namespace

TEST(WebPLossyTest, OddSizesWithoutAlpha)
{
    // Lossy coding works in blocks of 16 x 16 pixels, so most of these sizes leave partly used
    // blocks at the edges: 17 x 16 needs two blocks across and one down.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 5}, {17, 16}, {33, 47}, {100, 75}})
        for (const float quality : {10.0f, 90.0f}) {
            const std::string what = std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(quality);
            expectClose(encodeLossy(gradient(w, h, true), quality), 3, what);
        }
}

TEST(WebPLossyTest, AlphaChunksOfEveryCompressionAndFilter)
{
    for (const int compression : {0, 1})
        for (const int filter : {0, 1, 2})
            for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {13, 9}, {64, 31}}) {
                // The alpha quality stays at libwebp's default of 100, which keeps alpha
                // unquantised, so it can be compared exactly. Even the 1 x 1 picture has alpha to
                // store: its only pixel gets (0 + 0) * 40 = 0.
                const std::string file = encodeLossy(gradient(w, h, false, 3), 80, compression, filter);
                // The encoder leaves the chunk out for an opaque picture, and then none of the
                // alpha settings would be tested.
                ASSERT_NE(file.find("ALPH"), std::string::npos);
                expectClose(file, 4,
                            "compression " + std::to_string(compression) + ", filter " + std::to_string(filter) + ", " +
                                std::to_string(w) + " x " + std::to_string(h));
            }
}

// libwebp's encoder picks the best filter itself at its highest alpha
// filtering level; a hand-set filter byte covers each of the three.
TEST(WebPLossyTest, EachAlphaFilterUndone)
{
    const Picture picture = gradient(29, 23, false, 5);
    // The same size and seed give the same colours, but opaque, so this file has no alpha chunk of
    // its own.
    const std::string lossy = encodeLossy(gradient(29, 23, true, 5), 80);
    // Filtered by hand from the picture's alpha, stored raw.
    for (unsigned filter = 1; filter <= 3; ++filter) {
        // The filter sits in bits 2 and 3 of the chunk's first byte: filter 3 gives 0x0C. The two
        // low bits stay 0, which means uncompressed.
        std::string alpha(1, char(filter << 2));
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                // Predictions use the original alpha, not the filtered bytes, because the decoder
                // predicts from values it has already restored.
                auto a = [&](int i, int j) { return int(picture.rgba[(std::size_t(j) * picture.width + i) * 4 + 3]); };
                int predicted;
                // The first row and column lack some neighbours, so these cases come before the
                // choice of filter and are the same for all three.
                if (x == 0 && y == 0)
                    predicted = 0;
                else if (y == 0)
                    predicted = a(x - 1, 0);
                else if (x == 0)
                    predicted = a(0, y - 1);
                else if (filter == 1)
                    predicted = a(x - 1, y);
                else if (filter == 2)
                    predicted = a(x, y - 1);
                else
                    predicted = std::clamp(a(x - 1, y) + a(x, y - 1) - a(x - 1, y - 1), 0, 255);
                // Only the low eight bits of the difference are kept, as the decoder adds modulo
                // 256. At (7, 1) alpha is 255 and its left neighbour 0: filter 1 stores 255, while
                // filter 3 predicts 0 + 255 - 0 and stores 0.
                alpha.push_back(char(a(x, y) - predicted));
            }
        const std::string file = withAlphaChunk(lossy, picture.width, picture.height, alpha);
        const Decoded ours = decodeWithImporter(file);
        const Picture theirs = decodeWithLibwebp(file);
        ASSERT_EQ(ours.picture.rgba.size(), picture.rgba.size());
        ASSERT_EQ(theirs.rgba.size(), picture.rgba.size());
        // Only alpha bytes are compared, since the colours went through lossy coding. libwebp's
        // result is checked against the same source, which proves the filtering done here by hand.
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4) {
            ASSERT_EQ(ours.picture.rgba[i], picture.rgba[i]) << "filter " << filter << ", pixel " << i / 4;
            ASSERT_EQ(theirs.rgba[i], picture.rgba[i]) << "filter " << filter << ", pixel " << i / 4;
        }
    }
}

TEST(WebPLossyTest, LossyFirstFrameOfAnAnimation)
{
    const std::string first = encodeLossy(gradient(10, 8, false), 70);
    // The first frame ends exactly at the canvas corner: 6 + 10 = 16 and 4 + 8 = 12. The second is
    // opaque and covers the whole canvas, so drawing it by mistake would leave no transparent
    // pixel.
    const std::string file = animation(16, 12, {first, encodeLossless(gradient(16, 12, true))}, {{6, 4}, {0, 0}});
    const Picture expected = firstFrameWithLibwebp(file);
    const Decoded ours = decodeWithImporter(file);
    ASSERT_EQ(ours.picture.rgba.size(), expected.rgba.size());
    // The tolerance is subtracted before taking the maximum: a colour difference of 2 counts as 0
    // and one of 3 as 1, while any alpha difference counts in full.
    int largest = 0;
    for (std::size_t i = 0; i < expected.rgba.size(); ++i)
        largest = std::max(largest, std::abs(int(expected.rgba[i]) - int(ours.picture.rgba[i])) - (i % 4 == 3 ? 0 : 2));
    EXPECT_LE(largest, 0);
    // This pixel lies just left of the first frame, where the canvas must stay transparent black.
    EXPECT_EQ(ours.picture.pixel(5, 4), std::vector<std::uint8_t>(4, 0));
}

TEST(WebPLossyTest, DamagedAlphaChunksAreRefused)
{
    const std::string lossy = encodeLossy(gradient(6, 5, true), 80);
    const std::string raw(30, char(200));
    // The 30 raw bytes are one alpha value for each of 6 x 5 pixels; dropping 6 of them removes
    // one row. Each other case spoils just the header byte or leaves nothing after it.
    const struct {
        const char* name;
        std::string alpha;
        std::string message;
    } cases[] = {
        {"empty", "", "webp : alpha chunk is empty"},
        {"one row short", std::string(1, '\0') + raw.substr(6), "webp : alpha chunk shorter than the picture"},
        {"compression 2", std::string(1, '\x02') + raw, "webp : alpha compression method 2"},
        {"reserved bits", std::string(1, '\x40') + raw, "webp : alpha chunk with reserved bits set"},
        {"lossless stream cut", std::string(1, '\x01'), "webp : lossless data ends early"},
    };
    for (const auto& c : cases) {
        const std::string file = withAlphaChunk(lossy, 6, 5, c.alpha);
        EXPECT_EQ(refusal(file), c.message) << c.name;
        // The oracle must refuse the file as well, so the importer is not held to be stricter than
        // libwebp.
        EXPECT_TRUE(decodeWithLibwebp(file).rgba.empty()) << c.name;
    }
    // The pre-processing bits say nothing the decoder needs.
    const Decoded ours = decodeWithImporter(withAlphaChunk(lossy, 6, 5, std::string(1, '\x30') + raw));
    // The bottom right pixel takes the last of the 30 alpha bytes, which shows that the whole
    // plane was read.
    EXPECT_EQ(ours.picture.pixel(5, 4)[3], 200);
}
