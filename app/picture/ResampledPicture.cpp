#include "app/picture/ResampledPicture.h"

#include "framework/core/Exception.h"
#include "framework/core/ParallelWork.h"
#include "framework/core/UniqueForOverwrite.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Quilto {

using ZARV::parallelRanges;
using ZARV::Signal;
using ZARV::Tuple;

namespace {

// Output rows for one thread: at least RESAMPLE_SAMPLES_PER_THREAD output
// samples, so that small pictures stay on the calling thread, and a share
// large enough that no more than MOST_THREADS are used.
constexpr std::uint32_t MOST_THREADS = 4;

std::uint32_t rowsPerThread(std::uint32_t rows, std::size_t rowBytes)
{
    const std::size_t least = RESAMPLE_SAMPLES_PER_THREAD / std::max<std::size_t>(rowBytes, 1);
    return std::uint32_t(std::max<std::size_t>({1, least, (std::size_t(rows) + MOST_THREADS - 1) / MOST_THREADS}));
}

// The taps first to last, input indices, of output i when count taps are
// halved into count / 2 (count at least 2).
struct TapRange {
    unsigned first, last;
};

TapRange tapRange(unsigned i, unsigned count)
{
    const unsigned n = count / 2;
    if (i == 0)
        return {0, std::min(2u, count - 1)};
    if (i + 1 == n)
        return {2 * n - 4, 2 * n - 2};
    return {2 * i - 2, 2 * i + 2};
}

// Output i of count / 2 with the binomial kernel 1 4 6 4 1, at(k) being
// input tap k. The two ends lack taps and take what exists; a single
// output, which the kernel's two ends cannot both give, takes the first's.
template <class At>
unsigned char halvedValue(unsigned i, unsigned count, At at)
{
    const unsigned n = count / 2;
    if (n == 1)
        return count >= 3 ? (6 * at(0) + 4 * at(1) + at(2)) / 11 : (6 * at(0) + 4 * at(1)) / 10;
    if (i == 0)
        return (6 * at(0) + 4 * at(1) + at(2)) / 11;
    if (i + 1 == n)
        return (at(2 * n - 4) + 4 * at(2 * n - 3) + 6 * at(2 * n - 2)) / 11;
    return (at(2 * i - 2) + 4 * at(2 * i - 1) + 6 * at(2 * i) + 4 * at(2 * i + 1) + at(2 * i + 2)) / 16;
}

// Where the processor has them, the sums take wider vectors; the integer
// sums are the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// Outputs i to i + ROW_BLOCK - 1 of a row of C channels, away from its
// ends. The kernel is summed at every input sample, which the compiler
// vectorizes, and every other pixel's values are kept.
constexpr unsigned ROW_BLOCK = 32;

template <unsigned C>
inline void halveRowBlockOf(const unsigned char* in, unsigned i, unsigned char* out)
{
    unsigned char values[2 * ROW_BLOCK * C];
    const unsigned char* p = in + (2 * i - 2) * C;
    for (unsigned j = 0; j < 2 * ROW_BLOCK * C; ++j)
        values[j] = static_cast<unsigned char>((unsigned(p[j]) + 4 * unsigned(p[j + C]) + 6 * unsigned(p[j + 2 * C]) +
                                                4 * unsigned(p[j + 3 * C]) + unsigned(p[j + 4 * C])) /
                                               16);
    for (unsigned k = 0; k < ROW_BLOCK; ++k)
        std::memcpy(out + (i + k) * C, values + 2 * k * C, C);
}

// A function of its own for each channel count, as clang clones functions
// for the processor but not templates.
WIDE_VECTORS void halveRowBlock1(const unsigned char* in, unsigned i, unsigned char* out)
{
    halveRowBlockOf<1>(in, i, out);
}
WIDE_VECTORS void halveRowBlock2(const unsigned char* in, unsigned i, unsigned char* out)
{
    halveRowBlockOf<2>(in, i, out);
}
WIDE_VECTORS void halveRowBlock3(const unsigned char* in, unsigned i, unsigned char* out)
{
    halveRowBlockOf<3>(in, i, out);
}
WIDE_VECTORS void halveRowBlock4(const unsigned char* in, unsigned i, unsigned char* out)
{
    halveRowBlockOf<4>(in, i, out);
}

template <unsigned C>
void halveRowBlock(const unsigned char* in, unsigned i, unsigned char* out)
{
    if constexpr (C == 1)
        halveRowBlock1(in, i, out);
    else if constexpr (C == 2)
        halveRowBlock2(in, i, out);
    else if constexpr (C == 3)
        halveRowBlock3(in, i, out);
    else
        halveRowBlock4(in, i, out);
}

// Halves a row of count pixels of C channels into count / 2.
template <unsigned C>
void halveRow(const unsigned char* in, unsigned count, unsigned char* out)
{
    const unsigned n = count / 2;
    auto edge = [&](unsigned i) {
        for (unsigned c = 0; c < C; ++c)
            out[i * C + c] = halvedValue(i, count, [&](unsigned k) { return unsigned(in[k * C + c]); });
    };
    // Rows too short for a block go output by output. The last block
    // ends at the last output before the end, done again where it overlaps.
    if (n < ROW_BLOCK + 2) {
        for (unsigned i = 0; i < n; ++i)
            edge(i);
        return;
    }
    edge(0);
    for (unsigned i = 1; i + 1 < n; i += ROW_BLOCK)
        halveRowBlock<C>(in, std::min(i, n - 1 - ROW_BLOCK), out);
    edge(n - 1);
}

using RowHalving = void (*)(const unsigned char*, unsigned, unsigned char*);

RowHalving rowHalving(unsigned channels)
{
    switch (channels) {
    case 0: return [](const unsigned char*, unsigned, unsigned char*) {}; // no samples to halve
    case 1: return halveRow<1>;
    case 2: return halveRow<2>;
    case 3: return halveRow<3>;
    case 4: return halveRow<4>;
    default: throw ZARV::SupportException("more than 4 channels");
    }
}

// The picture's rows halved in width, made when first asked for and kept
// while the next output rows may still need them: consecutive outputs
// reach over at most five rows, fewer than the slots.
class HalvedRows {
public:
    HalvedRows(const Signal<3, unsigned char>& picture, RowHalving halve, std::size_t rowBytes)
        : picture(picture), halve(halve), rowBytes(rowBytes),
          storage(ZARV::makeUniqueForOverwrite<unsigned char[]>(SLOTS * rowBytes))
    {
        std::fill(std::begin(made), std::end(made), NONE);
    }

    const unsigned char* row(unsigned y)
    {
        unsigned char* slot = storage.get() + (y % SLOTS) * rowBytes;
        if (made[y % SLOTS] != y) {
            const std::size_t line = std::size_t(picture.dimensions()[0]) * picture.dimensions()[1];
            halve(picture.data() + y * line, picture.dimensions()[1], slot);
            made[y % SLOTS] = y;
        }
        return slot;
    }

private:
    static constexpr unsigned SLOTS = 8;
    static constexpr unsigned NONE = ~0u;
    const Signal<3, unsigned char>& picture;
    RowHalving halve;
    std::size_t rowBytes;
    std::unique_ptr<unsigned char[]> storage;
    unsigned made[SLOTS];
};

// An output row away from the ends, of at least LANE_BLOCK lanes, from the
// five rows it reaches. Whole blocks through a local array vectorize; the
// last block is moved back to end with the row, done again where it
// overlaps.
constexpr std::size_t LANE_BLOCK = 64;

void blendRows(const unsigned char* const (&taps)[5], unsigned char* out, std::size_t lanes)
{
    const unsigned char *a = taps[0], *b = taps[1], *c = taps[2], *d = taps[3], *e = taps[4];
    for (std::size_t start = 0; start < lanes; start += LANE_BLOCK) {
        const std::size_t l = std::min(start, lanes - LANE_BLOCK);
        unsigned char values[LANE_BLOCK];
        for (std::size_t k = 0; k < LANE_BLOCK; ++k)
            values[k] =
                static_cast<unsigned char>((unsigned(a[l + k]) + 4 * unsigned(b[l + k]) + 6 * unsigned(c[l + k]) +
                                            4 * unsigned(d[l + k]) + unsigned(e[l + k])) /
                                           16);
        std::memcpy(out + l, values, LANE_BLOCK);
    }
}

// Output row i of count / 2 from the width-halved rows of tapRange(i, count).
void blendOutputRow(unsigned i, unsigned count, const unsigned char* const (&taps)[5], unsigned char* target,
                    std::size_t lanes)
{
    const TapRange range = tapRange(i, count);
    if (range.last - range.first < 4 || lanes < LANE_BLOCK) {
        for (std::size_t l = 0; l < lanes; ++l)
            target[l] = halvedValue(i, count, [&](unsigned k) { return unsigned(taps[k - range.first][l]); });
        return;
    }
    blendRows(taps, target, lanes);
}

// Halves width and height into `out`: each output row blends the
// width-halved rows it reaches, so the picture halved in width alone is
// never held whole. Rows are shared out as `share` says.
void halveInto(const Signal<3, unsigned char>& picture, unsigned char* out, std::uint32_t share)
{
    const Tuple<3, unsigned> in = picture.dimensions();
    const Tuple<3, unsigned> size(in[0], in[1] / 2, in[2] / 2);
    const std::size_t lanes = std::size_t(size[0]) * size[1];
    const RowHalving halve = rowHalving(in[0]);
    parallelRanges(size[2], share, [&](std::uint32_t begin, std::uint32_t end) {
        HalvedRows rows(picture, halve, lanes);
        for (unsigned i = begin; i < end; ++i) {
            const TapRange range = tapRange(i, in[2]);
            const unsigned char* taps[5];
            for (unsigned k = range.first; k <= range.last; ++k)
                taps[k - range.first] = rows.row(k);
            blendOutputRow(i, in[2], taps, out + i * lanes, lanes);
        }
    });
}

Signal<3, unsigned char> halved(const Signal<3, unsigned char>& picture)
{
    const Tuple<3, unsigned> in = picture.dimensions();
    const Tuple<3, unsigned> size(in[0], in[1] / 2, in[2] / 2);
    Signal<3, unsigned char> out;
    out.resize(size);
    halveInto(picture, out.data(), rowsPerThread(size[2], std::size_t(size[0]) * size[1]));
    return out;
}

// Halves the picture where it stands when its rows go one after the other
// on the calling thread, so that no second picture is claimed beside it:
// output row i lies before every input row that outputs after i read
// first (from row 2i + 3 on), and the rows they share are kept halved in
// width apart. Rows shared out among threads go into a new picture.
void halve(Signal<3, unsigned char>& picture)
{
    const Tuple<3, unsigned> in = picture.dimensions();
    const Tuple<3, unsigned> size(in[0], in[1] / 2, in[2] / 2);
    const std::uint32_t share = rowsPerThread(size[2], std::size_t(size[0]) * size[1]);
    if (ZARV::parallelParts(size[2], share) > 1) {
        picture = halved(picture);
        return;
    }
    halveInto(picture, picture.data(), share);
    picture.shrink(size);
}

// Output i of n samples from an input of extent: the first and last outputs
// fall on the first and last inputs; a single output takes the middle. The
// product can round past the last input, which would blend it with black.
float resampleCoordinate(unsigned i, float step, unsigned extent, unsigned n)
{
    const float last = float(extent) - 1.0f;
    return n == 1 ? last * 0.5f : std::min(float(i) * step, last);
}

// Bilinear step from `picture` to target, as if the picture had the extent
// `grid`: coordinates span grid and are moved back by `shift`, and `loss` is
// taken off every value. Reads past the picture are black, or repeat its
// edge where `repeatEdge`.
struct Layout {
    Tuple<2, unsigned> grid;
    Tuple<2, float> shift;
    float loss = 0.0f;
    bool repeatEdge = false;
};

Signal<3, unsigned char> bilinearStep(const Signal<3, unsigned char>& picture, const Tuple<2, unsigned>& target,
                                      const Layout& layout)
{
    const Tuple<2, unsigned>& grid = layout.grid;
    const unsigned channels = picture.dimensions()[0], width = picture.dimensions()[1],
                   height = picture.dimensions()[2];
    const float sx = target[0] == 1 ? 0.0f : (float(grid[0]) - 1.0f) * (1.0f / float(target[0] - 1));
    const float sy = target[1] == 1 ? 0.0f : (float(grid[1]) - 1.0f) * (1.0f / float(target[1] - 1));
    Signal<3, unsigned char> out;
    out.resize(Tuple<3, unsigned>(channels, target[0], target[1]));
    const std::size_t outLine = std::size_t(channels) * target[0];
    const unsigned char* samples = picture.data();
    auto at = [&](unsigned px, unsigned py, unsigned c) {
        if (layout.repeatEdge)
            return float(
                samples[(std::size_t(std::min(py, height - 1)) * width + std::min(px, width - 1)) * channels + c]);
        return px < width && py < height ? float(samples[(std::size_t(py) * width + px) * channels + c]) : 0.0f;
    };
    parallelRanges(target[1], rowsPerThread(target[1], outLine), [&](std::uint32_t begin, std::uint32_t end) {
        for (unsigned y = begin; y < end; ++y) {
            const float v = std::max(resampleCoordinate(y, sy, grid[1], target[1]) - layout.shift[1], 0.0f);
            unsigned char* sample = out.data() + y * outLine;
            for (unsigned x = 0; x < target[0]; ++x) {
                const float u = std::max(resampleCoordinate(x, sx, grid[0], target[0]) - layout.shift[0], 0.0f);
                for (unsigned c = 0; c < channels; ++c)
                    *sample++ =
                        toByte(bilinear(u, v, [&](unsigned px, unsigned py) { return at(px, py, c); }) - layout.loss);
            }
        }
    });
    return out;
}

} // namespace

Signal<3, unsigned char> resampledPicture(Signal<3, unsigned char> picture, const Tuple<2, unsigned>& target)
{
    while (picture.dimensions()[1] >= 2 * target[0] && picture.dimensions()[2] >= 2 * target[1])
        halve(picture);
    const Tuple<2, unsigned> size(picture.dimensions()[1], picture.dimensions()[2]);
    return bilinearStep(picture, target, Layout{size, Tuple<2, float>(0.0f, 0.0f)});
}

unsigned halvingCount(Tuple<2, unsigned> size, const Tuple<2, unsigned>& target)
{
    unsigned count = 0;
    for (; size[0] >= 2 * target[0] && size[1] >= 2 * target[1]; ++count)
        size = Tuple<2, unsigned>(size[0] / 2, size[1] / 2);
    return count;
}

Signal<3, unsigned char> resampledPicture(Signal<3, unsigned char> picture, const Tuple<2, unsigned>& target,
                                          const ReducedPicture& reduced)
{
    const unsigned count = halvingCount(reduced.full, target);
    for (unsigned i = reduced.halvings; i < count; ++i)
        halve(picture);
    Layout layout{Tuple<2, unsigned>(reduced.full[0] >> count, reduced.full[1] >> count), Tuple<2, float>(),
                  LOSS_PER_HALVING * float(reduced.halvings), true};
    // A mean of 2^h pixels sits (2^h - 1) / 2 pixels past its first, while
    // a halving centres its output on its first input; each later halving
    // halves the gap.
    for (unsigned axis = 0; axis < 2; ++axis)
        layout.shift[axis] =
            ((float(1u << reduced.halvings) - 1.0f) * 0.5f - float(reduced.padding[axis])) / float(1u << count);
    return bilinearStep(picture, target, layout);
}

// One halving of rows that come last first: each row is halved in width
// on arrival and kept while the outputs still to come may reach it, and
// an output row leaves once its first tap has come.
class HalvingStream::Stage {
public:
    Stage(unsigned channels, unsigned width, unsigned height)
        : halve(rowHalving(channels)), width(width), height(height), lanes(std::size_t(channels) * (width / 2)),
          slots(ZARV::makeUniqueForOverwrite<unsigned char[]>(SLOTS * lanes)),
          output(ZARV::makeUniqueForOverwrite<unsigned char[]>(lanes)), next(height / 2)
    {
    }

    // Takes input row `row` and hands every output row it completes to
    // `emit`, as (index, samples).
    template <class Emit>
    void take(unsigned row, const unsigned char* samples, Emit emit)
    {
        halve(samples, width, slots.get() + (row % SLOTS) * lanes);
        while (next > 0 && tapRange(next - 1, height).first >= row) {
            const unsigned i = --next;
            const TapRange range = tapRange(i, height);
            const unsigned char* taps[5];
            for (unsigned k = range.first; k <= range.last; ++k)
                taps[k - range.first] = slots.get() + (k % SLOTS) * lanes;
            blendOutputRow(i, height, taps, output.get(), lanes);
            emit(i, static_cast<const unsigned char*>(output.get()));
        }
    }

private:
    // The five rows an output reaches.
    static constexpr unsigned SLOTS = 5;
    RowHalving halve;
    unsigned width, height;
    std::size_t lanes;
    std::unique_ptr<unsigned char[]> slots;
    std::unique_ptr<unsigned char[]> output;
    // Output rows not yet given, the next one being next - 1.
    unsigned next;
};

HalvingStream::HalvingStream(const Tuple<3, unsigned>& size, const Tuple<2, unsigned>& target)
    : target(target), row(size[2])
{
    Tuple<3, unsigned> in = size;
    for (unsigned count = halvingCount(Tuple<2, unsigned>(size[1], size[2]), target); count > 0; --count) {
        stages.push_back(std::make_unique<Stage>(in[0], in[1], in[2]));
        in = Tuple<3, unsigned>(in[0], in[1] / 2, in[2] / 2);
    }
    last.resize(in);
}

HalvingStream::~HalvingStream() = default;

void HalvingStream::take(const unsigned char* samples)
{
    if (row == 0)
        throw ZARV::SupportException("more rows than the picture has");
    --row;
    pass(0, row, samples);
}

void HalvingStream::pass(std::size_t stage, unsigned index, const unsigned char* samples)
{
    if (stage == stages.size()) {
        const std::size_t line = std::size_t(last.dimensions()[0]) * last.dimensions()[1];
        std::memcpy(last.data() + index * line, samples, line);
        return;
    }
    stages[stage]->take(index, samples, [&](unsigned i, const unsigned char* out) { pass(stage + 1, i, out); });
}

Signal<3, unsigned char> HalvingStream::resampled() const
{
    const Tuple<2, unsigned> size(last.dimensions()[1], last.dimensions()[2]);
    return bilinearStep(last, target, Layout{size, Tuple<2, float>(0.0f, 0.0f)});
}

} // namespace Quilto
