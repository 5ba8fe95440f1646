// Inputs the fuzz harnesses found, and inputs that declare far more than they
// hold, each read the way its harness reads it. Every one must end in a
// framework exception without claiming memory its bytes could not fill.

#include "app/picture/RgbPicture.h"
#include "framework/codecs/Codecs.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageMetadata.h"
#include "framework/stream/BufferStream.h"
#include "tests/png/PNGTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// A few pieces of a reader's read-ahead; far below the sizes the inputs declare.
constexpr std::size_t allocationLimit = 4u << 20;

// The largest single allocation since the last reset.
std::size_t largestRequest = 0;

void* allocate(std::size_t size)
{
    if (size > largestRequest)
        largestRequest = size;
    // Refused rather than granted, so that a failing case costs no memory.
    if (size > allocationLimit)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace ZARV;

struct Case {
    const char* name;
    // Chooses the importer as the picture loader does for a file of this name.
    const char* fileName;
    std::string bytes;
    std::string message;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PictureRegressionTest : public testing::TestWithParam<Case> {};

TEST_P(PictureRegressionTest, RefusedWithinMemoryItsBytesCouldFill)
{
    const Case& c = GetParam();
    const BorrowConstBuffer bytes(c.bytes.data(), std::uint32_t(c.bytes.size()));
    ConstBufferStream stream(bytes);
    const auto importer = Codecs::importerFor(c.fileName, stream);
    ASSERT_TRUE(importer);
    stream.seek(0);
    importer->attach(stream);
    IncrementalBuffer pixels;
    Image::ImageMetadata metadata;
    std::string message = "no exception";
    largestRequest = 0;
    try {
        importer->read(pixels, metadata);
    } catch (const Exception& e) {
        message = e.message();
    } catch (const std::bad_alloc&) {
        message = "allocation refused";
    }
    EXPECT_LE(largestRequest, allocationLimit);
    EXPECT_EQ(message, c.message);
}

const std::string endOfBuffer = "Attempted to read over end of buffer. ";

// Refused from the header, before anything is read.
std::string tooLarge(const std::string& size)
{
    return "Picture of " + size + " pixels is larger than the limit of 268435456 pixels.";
}

// Every byte of a literal, NULs included.
template <std::size_t N>
std::string literal(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string text(const DeflateTest::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

INSTANTIATE_TEST_SUITE_P(
    Found, PictureRegressionTest,
    testing::Values(
        // The largest unsigned width: one P4 row of 4 GiB.
        Case{"netpbmBitmapRowOf4GiB", "input.pnm",
             "P4\n4294967295" + std::string(26, '\0') + "1\n3\n" + std::string(4, '\0') + "\xFF\xC0",
             tooLarge("4294967295 \xC3\x97 1")},
        Case{"netpbmGrayRowOf4GiB", "input.pnm", "P5 4294967295 1 255\nab", tooLarge("4294967295 \xC3\x97 1")},
        // No rows to read, yet a scratch row of 4 GiB to turn them over.
        Case{"netpbmNoRowsOf4GiB", "input.pnm", "P4\n4294967293\n0\n", "no exception"},
        // 65535 lines of 56587 samples: 3.7 GB of plane, 7.4 GB of progressive coefficients.
        Case{"jpegSequentialFrameOf3GiB", "input.jpg",
             literal("\xFF\xD8\xFF\xC0\x00\x0B\x08\xFF\xFF\xDD\x0B\x01\x01\x11\x00\xFF\xD9"),
             tooLarge("56587 \xC3\x97 65535")},
        Case{"jpegProgressiveFrameOf7GiB", "input.jpg",
             literal("\xFF\xD8\xFF\xC2\x00\x0B\x08\xFF\xFF\xDD\x0B\x01\x01\x11\x00\xFF\xD9"),
             tooLarge("56587 \xC3\x97 65535")},
        Case{"pngOf3GiBInOneByte", "input.png",
             text(PNGTest::FileBuilder().header(60000, 60000, 8, 0).imageData({0}).end().bytes),
             tooLarge("60000 \xC3\x97 60000")},
        // No rows, yet rows of 1 GiB to unfilter them in.
        Case{"pngNoRowsOf1GiB", "input.png",
             text(PNGTest::FileBuilder().header(268435456, 0, 8, 6).imageData({}).end().bytes), "no exception"},
        Case{"nativeOf4GiBInOneByte", "input", literal("\"Width\"=\"1\"\n\0\xFF\xFF\xFF\xFFx"), endOfBuffer}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// No column, yet 2^32 - 1 rows: the commands walked every one of them.
TEST(PictureRegressionTest, PictureWithoutPixelsKeepsNoRows)
{
    const std::string file = "P5\n0\n4294967295\n255\n";
    const BorrowConstBuffer bytes(file.data(), std::uint32_t(file.size()));
    ConstBufferStream stream(bytes);
    const auto importer = Codecs::importerFor("input.pgm", stream);
    importer->attach(stream);
    Quilto::ImageRequest request;
    importer->read(request.data, request.metadata);
    ASSERT_EQ(request.metadata.height, 0xFFFFFFFFu);
    EXPECT_EQ(Quilto::rgbPicture(request).dimensions(), (Tuple<3, unsigned>(3, 0, 0)));
}

} // namespace
