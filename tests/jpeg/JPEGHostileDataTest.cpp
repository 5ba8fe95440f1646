// Damaged files must end in a framework exception or a well-formed image,
// never in a crash, and the fast decoding paths must end as the simple ones
// do; run under the sanitizers this also guards the bounds.

#include "JPEGOracle.h"

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace JPEGOracle;
using Bytes = std::vector<std::uint8_t>;

namespace {

Picture pattern(std::uint32_t width, std::uint32_t height, std::uint32_t channels)
{
    Picture picture{width, height, channels, {}};
    for (std::uint32_t i = 0; i < width * height * channels; ++i)
        picture.samples.push_back(std::uint8_t((i * 37) ^ (i >> 3)));
    return picture;
}

// Positions of the frame's line and sample counts: damaging them only makes
// the declared image large, which costs memory but tests nothing here.
bool isFrameSize(const Bytes& file, std::size_t at)
{
    for (std::size_t i = 0; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2))
            return at >= i + 5 && at < i + 9;
    return false;
}

// The decoded bytes, or the framework exception's type and message; any
// other failure is reported.
std::string outcome(const Bytes& file, bool reference, const std::string& what)
{
    try {
        ZARV::IncrementalBuffer data;
        ZARV::Image::ImageMetadata metadata;
        importInto(file, data, metadata, reference);
        EXPECT_EQ(data.size(), std::uint64_t(metadata.width) * metadata.height * metadata.channels) << what;
        return std::string(reinterpret_cast<const char*>(data.constData()), data.size());
    } catch (const ZARV::Exception& failure) {
        return ZARV::readableTypeName(typeid(failure)) + ": " + failure.message();
    } catch (const std::exception& failure) {
        ADD_FAILURE() << what << ": " << failure.what();
    }
    return "";
}

// Contained, and the fast paths fail or succeed exactly as the simple ones.
void expectContained(const Bytes& file, const std::string& what)
{
    EXPECT_EQ(outcome(file, false, what), outcome(file, true, what)) << what;
}

// Three correction passes over split bands.
const std::vector<jpeg_scan_info> deepScript = {
    {1, {0}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 3}, {1, {0}, 6, 63, 0, 3},  {1, {0}, 1, 63, 3, 2},
    {1, {0}, 0, 0, 1, 0}, {1, {0}, 1, 9, 2, 1}, {1, {0}, 10, 63, 2, 1}, {1, {0}, 1, 63, 1, 0},
};

struct Source {
    const char* name;
    Picture picture;
    Encoding encoding;
};

class JPEGHostileDataTest : public testing::TestWithParam<Source> {};

TEST_P(JPEGHostileDataTest, DamagedBytesAndTruncationsAreContained)
{
    const Bytes file = encode(GetParam().picture, GetParam().encoding);
    std::uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = file;
        for (std::uint32_t hits = 1 + next() % 3; hits > 0; --hits) {
            const std::size_t at = next() % damaged.size();
            if (!isFrameSize(damaged, at))
                damaged[at] = std::uint8_t(next());
        }
        expectContained(damaged, "round " + std::to_string(round));
    }
    for (std::size_t size = 0; size < file.size(); size += 1 + file.size() / 97)
        expectContained(Bytes(file.begin(), file.begin() + std::ptrdiff_t(size)), "size " + std::to_string(size));
}

INSTANTIATE_TEST_SUITE_P(
    Files, JPEGHostileDataTest,
    testing::Values(Source{"GrayRestarts", pattern(40, 24, 1), {false, 80, 1, 1, 2}},
                    Source{"Color420", pattern(35, 27, 3), {false, 70, 2, 2, 0}},
                    Source{"GrayProgressive", pattern(30, 30, 1), {true, 85, 1, 1, 0}},
                    Source{"Color422Progressive", pattern(37, 19, 3), {true, 60, 2, 1, 0}},
                    Source{"GrayDeepRefinement", pattern(33, 25, 1), {true, 95, 1, 1, 0, &deepScript}}),
    [](const testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

} // namespace
