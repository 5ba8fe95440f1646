// A PNG resampled from its rows as they are decoded against the whole
// picture resampled after decoding: the same bytes, or the whole path where
// rows cannot stream.
#include "app/picture/StreamedPicture.h"
#include "app/picture/ResampledPicture.h"
#include "app/picture/RgbPicture.h"
#include "framework/core/Hyperrectangle.h"
#include "framework/png/Importer.h"
#include "framework/stream/BufferStream.h"
#include "tests/png/PNGTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using ZARV::Signal;
using ZARV::Tuple;

namespace {

// The outcome of one read. Either `streamed` is true and the picture is in `resampled`, or it is
// false, `resampled` stays empty and the pixels are in `request.data`.
struct Decoded {
    Quilto::ImageRequest request;
    bool streamed = false;
    Signal<3, unsigned char> resampled;
};

// The file read with a row taker for a board of `board` × `board`.
Decoded decoded(const PNGTest::Bytes& file, unsigned board, bool offerRows)
{
    Decoded result;
    const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(board, board), std::nullopt);
    Quilto::StreamedPicture streamed(shrink);
    // The buffer only borrows the bytes of `file`, so the caller's file has to outlive the read.
    // The row taker is declared before the importer that gets its address, and so is destroyed
    // after it.
    ZARV::BorrowConstBuffer buffer(file.data(), std::uint32_t(file.size()));
    ZARV::ConstBufferStream stream(buffer);
    ZARV::Png::Importer importer;
    // The taker has to be in place before the picture is read, because rows are handed over while
    // they are decoded. Without an offer the same code yields the reference picture.
    if (offerRows)
        importer.offerRows(&streamed);
    importer.attach(stream);
    importer.read(result.request.data, result.request.metadata);
    result.streamed = streamed.taken();
    if (result.streamed)
        result.resampled = streamed.resampled();
    return result;
}

} // namespace

TEST(StreamedPictureTest, MatchesTheWholePictureResampled)
{
    // Both sides of each picture exceed its board, so a target exists in every case. The boards
    // vary how much is left to the halvings: 301x203 onto 9 shrinks far, while 40x30 onto 29 is
    // less than one halving.
    const struct {
        std::uint32_t width, height;
        int colorType, bitDepth;
        bool transparency;
        unsigned board;
    } cases[] = {
        {237, 151, PNG_COLOR_TYPE_RGB, 8, false, 29},
        {237, 151, PNG_COLOR_TYPE_RGB, 16, false, 29},
        {99, 131, PNG_COLOR_TYPE_GRAY, 8, false, 29},
        {131, 99, PNG_COLOR_TYPE_GRAY, 16, true, 15}, // a keyed alpha added
        {75, 61, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 17},
        {75, 61, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 4},
        {301, 203, PNG_COLOR_TYPE_RGBA, 8, false, 9},
        {40, 30, PNG_COLOR_TYPE_RGBA, 16, false, 29}, // the bilinear step alone
        {77, 53, PNG_COLOR_TYPE_PALETTE, 4, true, 7}, // palette alphas
        {45, 45, PNG_COLOR_TYPE_GRAY, 1, false, 5},   // widened bits
    };
    for (const auto& c : cases) {
        PNGTest::Picture picture = PNGTest::drawPicture(c.width, c.height, c.colorType, c.bitDepth);
        if (c.transparency)
            picture.transparency = PNGTest::transparencyFor(picture);
        const PNGTest::Bytes file = PNGTest::writeWithLibpng(picture);
        const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(c.board, c.board), std::nullopt);
        const auto target = shrink.target(Tuple<2, unsigned>(c.width, c.height));
        ASSERT_TRUE(target);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " type " +
                                 std::to_string(c.colorType) + " depth " + std::to_string(c.bitDepth) + ", " +
                                 std::to_string(Quilto::halvingCount(Tuple<2, unsigned>(c.width, c.height), *target)) +
                                 " halvings";
        // The reference path: read without a row taker, convert to RGB, then resample to the
        // target that ShrinkOnLoad names for this size.
        Decoded whole = decoded(file, c.board, false);
        const Signal<3, unsigned char> full = Quilto::rgbPicture(whole.request);
        // `resampledPicture` takes its picture as an rvalue and `full` is const, so it is given a
        // copy of its own.
        Signal<3, unsigned char> copy;
        copy.assign(full);
        const Signal<3, unsigned char> expected = Quilto::resampledPicture(std::move(copy), *target);

        const Decoded streamed = decoded(file, c.board, true);
        ASSERT_TRUE(streamed.streamed) << name;
        EXPECT_EQ(streamed.request.data.size(), 0u) << name << ": no picture is held";
        // Equal dimensions are asserted first because `std::equal` with three iterators reads as
        // many bytes from the streamed picture as the expected one has, and would run past the end
        // of a smaller one.
        ASSERT_EQ(streamed.resampled.dimensions(), expected.dimensions()) << name;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), streamed.resampled.begin())) << name;
    }
}

// Interlaced rows come pass by pass, and a turned picture is resampled
// upright: both are read whole.
TEST(StreamedPictureTest, InterlacedOrTurnedPicturesAreReadWhole)
{
    const PNGTest::Picture picture = PNGTest::drawPicture(120, 90, PNG_COLOR_TYPE_RGB, 8);
    PNGTest::WriteOptions interlaced;
    interlaced.interlace = PNG_INTERLACE_ADAM7;
    const Decoded adam7 = decoded(PNGTest::writeWithLibpng(picture, interlaced), 29, true);
    EXPECT_FALSE(adam7.streamed);
    // The whole RGB picture, 120 * 90 * 3 = 32400 bytes, is held, although rows were offered.
    EXPECT_EQ(adam7.request.data.size(), 120u * 90 * 3);

    const Decoded upright = decoded(PNGTest::writeWithLibpng(picture), 29, true);
    ASSERT_TRUE(upright.streamed);
    // The metadata comes from a picture that did stream, and only the orientation is changed, so a
    // refusal can be due to nothing else.
    ZARV::Image::Metadata turned = upright.request.metadata;
    turned.set("orientation", "6");
    const Quilto::ShrinkOnLoad shrink(Tuple<2, unsigned>(29, 29), std::nullopt);
    Quilto::StreamedPicture rows(shrink);
    EXPECT_FALSE(rows.takesRows(turned));
    EXPECT_FALSE(rows.taken());
}
