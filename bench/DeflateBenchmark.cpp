// Our DEFLATE encoder against zlib at level 6 on the same bytes, and our PNG
// files against libpng's at its defaults, on a board like the show command
// draws and on a photo-like picture, both made with fixed seeds. After the
// runs it prints, per picture, our size and time divided by theirs.

#include "framework/deflate/Deflater.h"
#include "framework/png/Exporter.h"
#include "framework/stream/BufferStream.h"
#include "tests/png/PNGTestSupport.h"
#include "tests/support/ShowLikeImage.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using PNGTest::Bytes;

struct Picture {
    ZARV::Image::ImageMetadata metadata;
    Bytes pixels;    // bottom row first, as the exporter takes them
    Bytes scanlines; // the rows as our exporter filters them
};

// Smooth colour fields with a little noise, as a camera gives them.
Picture photoLike(uint32_t width, uint32_t height)
{
    Picture picture{ZARV::Image::ImageMetadata(width, height, 3, 24), {}, {}};
    uint32_t seed = 4242;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double wave = std::sin(x * (0.011 + 0.004 * c) + y * 0.007) * std::cos(y * (0.013 - 0.003 * c));
                const double value = 128 + 90 * wave + 20 * std::sin((x + 2 * y) * 0.05) + double(seed >> 29);
                picture.pixels.push_back(uint8_t(std::lround(std::clamp(value, 0.0, 255.0))));
            }
        }
    }
    return picture;
}

Picture showLike(uint32_t cells, float beadSize)
{
    ShowLike::Image image = ShowLike::draw(cells, beadSize);
    return {image.metadata, Bytes(image.pixels.constData(), image.pixels.constData() + image.pixels.size()), {}};
}

Bytes ownPNG(const Picture& picture)
{
    ZARV::IncrementalBuffer written;
    ZARV::BufferStream stream(written);
    ZARV::Png::Exporter exporter;
    exporter.stream = &stream;
    exporter.write(ZARV::BorrowConstBuffer(picture.pixels.data(), uint32_t(picture.pixels.size())), picture.metadata);
    return Bytes(written.constData(), written.constData() + written.size());
}

Bytes libpngPNG(const Picture& picture)
{
    PNGTest::Picture rows;
    rows.width = picture.metadata.width;
    rows.height = picture.metadata.height;
    const size_t line = size_t(rows.width) * 3;
    for (uint32_t y = rows.height; y-- > 0;) {
        rows.rows.emplace_back(picture.pixels.begin() + long(y * line), picture.pixels.begin() + long((y + 1) * line));
    }
    PNGTest::WriteOptions options;
    options.text = false;
    return PNGTest::writeWithLibpng(rows, options);
}

// The image data of our file, inflated: what both encoders are given.
Bytes scanlinesOf(const Bytes& file)
{
    Bytes data;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
        if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == "IDAT") {
            data.insert(data.end(), file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        }
        at += 12 + length;
    }
    z_stream z{};
    inflateInit(&z);
    Bytes output(1 << 20);
    Bytes scanlines;
    z.next_in = data.data();
    z.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = output.data();
        z.avail_out = uInt(output.size());
        status = inflate(&z, Z_NO_FLUSH);
        scanlines.insert(scanlines.end(), output.begin(), output.end() - z.avail_out);
    }
    inflateEnd(&z);
    return scanlines;
}

Bytes ownDeflate(const Bytes& input)
{
    ZARV::IncrementalBuffer written;
    ZARV::BufferStream stream(written);
    ZARV::Deflate::Deflater deflater(stream);
    deflater.write(input.data(), uint32_t(input.size()));
    deflater.finish();
    return Bytes(written.constData(), written.constData() + written.size());
}

Bytes zlibDeflate(const Bytes& input)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes output(deflateBound(&z, uLong(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    deflate(&z, Z_FINISH);
    output.resize(z.total_out);
    deflateEnd(&z);
    return output;
}

std::map<std::string, Picture>& pictures()
{
    static std::map<std::string, Picture> made = [] {
        std::map<std::string, Picture> all;
        // show -s 10 of a 200 x 200 board; and a 2000 x 1500 photo.
        all.emplace("show", showLike(200, 10.0f));
        all.emplace("photo", photoLike(2000, 1500));
        for (auto& [name, picture] : all) {
            picture.scanlines = scanlinesOf(ownPNG(picture));
        }
        return all;
    }();
    return made;
}

std::map<std::string, size_t> sizes;

// Times `encode` and keeps the size of what it made under `name`.
template <class Encode>
void measure(benchmark::State& state, const std::string& name, Encode encode, size_t rawSize)
{
    size_t size = 0;
    for (auto _ : state) {
        size = encode().size();
        benchmark::DoNotOptimize(size);
    }
    sizes[name] = size;
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rawSize));
}

// Keeps each run's time per iteration by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the figures are read from logs and files as often as from terminals.
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Pairs of ours and theirs.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"deflate/own/", "deflate/zlib6/"},
                                                                    {"png/own/", "png/libpng/"}};
    const std::vector<std::string> kinds = {"show", "photo"};
    // Deflate encoders get the same filtered rows, PNG encoders the pixels.
    auto onRows = [](const std::string& name, Bytes (*encode)(const Bytes&), const std::string& picture) {
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const Picture& source = pictures().at(picture);
            measure(
                state, name, [&] { return encode(source.scanlines); }, source.scanlines.size());
        })->Unit(benchmark::kMillisecond);
    };
    auto onPixels = [](const std::string& name, Bytes (*encode)(const Picture&), const std::string& picture) {
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            const Picture& source = pictures().at(picture);
            measure(
                state, name, [&] { return encode(source); }, source.pixels.size());
        })->Unit(benchmark::kMillisecond);
    };
    for (const std::string& picture : kinds) {
        onRows("deflate/own/" + picture, ownDeflate, picture);
        onRows("deflate/zlib6/" + picture, zlibDeflate, picture);
        onPixels("png/own/" + picture, ownPNG, picture);
        onPixels("png/libpng/" + picture, libpngPNG, picture);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& picture : kinds) {
        for (const auto& [ours, theirs] : pairs) {
            const std::string own = ours + picture;
            const std::string other = theirs + picture;
            if (!reporter.times.count(own) || !reporter.times.count(other)) {
                continue;
            }
            std::printf("%-18s size ratio %.3f (%zu / %zu bytes), time ratio %.3f\n", own.c_str(),
                        double(sizes[own]) / double(sizes[other]), sizes[own], sizes[other],
                        reporter.times[own] / reporter.times[other]);
        }
    }
    benchmark::Shutdown();
    return 0;
}
