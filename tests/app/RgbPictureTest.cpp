// The pixel view the picture and palette commands work on.
#include "app/picture/RgbPicture.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <vector>

using ZARV::Image::ImageMetadata;
using ZARV::Image::Value;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks how pictures of several sample types are turned into 8-bit RGB or RGBA, and that other
// types are refused. A Case holds the raw bytes of two pixels and the view expected from them, and
// requestOf() wraps it in an ImageRequest. One request goes through rgbPicture() and a fresh one
// through takeRgbPicture(), which must give equal pixels and leave its request without a buffer.
// Refused cases have an empty view, since the call throws before there is one to compare.
struct Case {
    const char* name;
    Value type;
    std::uint32_t channels;
    std::uint32_t format;
    Bytes data; // two pixels in one row
    Bytes view; // the view's channels of both pixels
};

const Value byte(8, Value::Unsigned, false);
const Value bigEndian16(16, Value::Unsigned, true);
const Value littleEndian16(16, Value::Unsigned, false);
const Value bit(1, Value::Unsigned, false);

Quilto::ImageRequest requestOf(const Case& c)
{
    Quilto::ImageRequest request;
    request.metadata = ImageMetadata(2, 1, c.channels, c.channels * c.type.bits);
    request.metadata.type = c.type;
    request.metadata.format = c.format;
    // With an alignment of 8 bits each one-bit sample fills a byte of its own, so the pbm case
    // gives its two pixels as the bytes 1 and 0.
    request.metadata.pixelAlignment = c.type.bits == 1 ? 8 : 0;
    request.data.assign(c.data.data(), std::uint32_t(c.data.size()));
    return request;
}

} // namespace

TEST(RgbPicture, EveryDeliveredSampleTypeBecomesEightBitRgb)
{
    const auto I = ImageMetadata::Format::INTENSITY;
    const auto RGBA = ImageMetadata::Format::RGBA;
    const auto BGRA = ImageMetadata::Format::BGRA;
    // Grey is repeated into three channels and alpha stays as a fourth, so two pixels make a view
    // of 6 or 8 bytes. In rgba16 the sample 0x7FFF is 32767, and (32767 * 255 + 32767) / 65535
    // rounds down to 127.
    const std::vector<Case> cases = {
        {"grey8", byte, 1, I, {7, 200}, {7, 7, 7, 200, 200, 200}},
        {"greyAlpha8", byte, 2, I, {7, 0, 200, 255}, {7, 7, 7, 0, 200, 200, 200, 255}},
        {"rgb8", byte, 3, RGBA, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"rgba8", byte, 4, RGBA, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"bgr8", byte, 3, BGRA, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        // 128 rounds down to 0, 129 up to 1, 32768 to 128: (v * 255 + 32767) / 65535.
        {"grey16", bigEndian16, 1, I, {0, 128, 0x80, 0x00}, {0, 0, 0, 128, 128, 128}},
        {"grey16Up", bigEndian16, 1, I, {0, 129, 0xFF, 0xFF}, {1, 1, 1, 255, 255, 255}},
        {"grey16LittleEndian", littleEndian16, 1, I, {129, 0, 0x00, 0x80}, {1, 1, 1, 128, 128, 128}},
        {"greyAlpha16",
         bigEndian16,
         2,
         I,
         {0x12, 0x34, 0, 0, 0xAB, 0xCD, 0xFF, 0xFF},
         {0x12, 0x12, 0x12, 0, 0xAB, 0xAB, 0xAB, 255}},
        {"rgba16",
         bigEndian16,
         4,
         RGBA,
         {0x01, 0x00, 0x01, 0x01, 0x7F, 0xFF, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
         {1, 1, 127, 128, 0, 0, 0, 255}},
        // PBM marks black pixels.
        {"pbm", bit, 1, I, {1, 0}, {0, 0, 0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const auto picture = Quilto::rgbPicture(requestOf(c));
        const unsigned channels = picture.dimensions()[0];
        EXPECT_EQ(picture.dimensions()[1], 2u) << c.name;
        // The channel count is the result's own, so a missing or surplus alpha channel gives a
        // vector of another length and fails here.
        EXPECT_EQ(Bytes(picture.data(), picture.data() + 2 * channels), c.view) << c.name;

        // Taking the picture gives the same view, taken over or copied, and
        // leaves no pixel data behind in the request.
        Quilto::ImageRequest request = requestOf(c);
        const auto taken = Quilto::takeRgbPicture(request);
        EXPECT_EQ(taken.dimensions(), picture.dimensions()) << c.name;
        EXPECT_EQ(Bytes(taken.data(), taken.data() + 2 * channels), c.view) << c.name;
        EXPECT_EQ(request.data.size(), 0u) << c.name;
        // Size zero alone could leave the memory allocated; capacity zero shows that the request
        // no longer holds it.
        EXPECT_EQ(request.data.capacity(), 0u) << c.name;
    }
}

TEST(RgbPicture, RowsWithPaddingAreCopiedNotTakenOver)
{
    // Rows aligned to 32 bits carry two padding bytes each at this width.
    Quilto::ImageRequest request;
    request.metadata = ImageMetadata(2, 2, 3, 24);
    // Two pixels of 24 bits take 6 bytes, which the alignment rounds up to 8. The pixels of the
    // two rows are therefore not contiguous, and the buffer cannot serve as the picture as it is.
    request.metadata.lineAlignment = 32;
    const Bytes data = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    request.data.assign(data.data(), std::uint32_t(data.size()));
    const auto picture = Quilto::takeRgbPicture(request);
    EXPECT_EQ(Bytes(picture.begin(), picture.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(request.data.capacity(), 0u);
}

TEST(RgbPicture, RefusesSamplesItCannotReduce)
{
    const std::vector<Case> cases = {
        {"fourBit", Value(4, Value::Unsigned, false), 2, ImageMetadata::Format::INTENSITY, {0x12}, {}},
        {"signed", Value(8, Value::TwoComplement, false), 1, ImageMetadata::Format::INTENSITY, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(Quilto::rgbPicture(requestOf(c)), ZARV::UnexpectedValueException) << c.name;
    }
    // Packed 1-bit samples, eight to a byte, are no PBM picture of the importer's.
    Case packed{"packedBits", bit, 1, ImageMetadata::Format::INTENSITY, {0x80}, {}};
    Quilto::ImageRequest request = requestOf(packed);
    // Undoes the alignment of 8 that requestOf() gives one-bit samples, which would make this
    // request look like the accepted pbm case.
    request.metadata.pixelAlignment = 0;
    EXPECT_THROW(Quilto::rgbPicture(request), ZARV::UnexpectedValueException);
}
