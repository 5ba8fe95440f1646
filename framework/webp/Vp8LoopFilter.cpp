#include "framework/webp/Vp8LoopFilter.h"

#include <cstring>

namespace ZARV::Webp {

namespace {

// Eight pixels along an edge, each less 128, in one vector: the compiler's
// vector extensions keep the arithmetic on them in SIMD registers with no
// per-pixel branch. The larger steps are forced inline, as vectors passed
// through memory between calls cost more than the arithmetic.
typedef std::int16_t Lanes __attribute__((vector_size(16)));
typedef std::uint8_t Bytes __attribute__((vector_size(8)));
typedef std::uint8_t Pairs __attribute__((vector_size(16)));

Lanes broadcast(std::int32_t v) { return Lanes{} + std::int16_t(v); }
Lanes absolute(Lanes x)
{
    const Lanes sign = x >> 15;
    return (x ^ sign) - sign;
}
// m is all ones or all zeros in each lane.
Lanes select(Lanes m, Lanes a, Lanes b) { return (a & m) | (b & ~m); }
Lanes clampSigned(Lanes x)
{
    const Lanes low = broadcast(-128), high = broadcast(127);
    x = select(x < low, low, x);
    return select(x > high, high, x);
}

// Eight rows of eight pixels turned into their eight columns, by
// interleaving bytes, then pairs, then quadruples.
[[gnu::always_inline]] inline void transpose(const Bytes in[8], Bytes out[8])
{
    Pairs bytes[4], pairs[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] =
            __builtin_shufflevector(in[2 * i], in[2 * i + 1], 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    for (int i = 0; i < 4; i += 2) {
        pairs[i] =
            __builtin_shufflevector(bytes[i], bytes[i + 1], 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
        pairs[i + 1] = __builtin_shufflevector(bytes[i], bytes[i + 1], 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14,
                                               15, 30, 31);
    }
    for (int i = 0; i < 2; ++i) {
        const Pairs low =
            __builtin_shufflevector(pairs[i], pairs[i + 2], 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
        const Pairs high = __builtin_shufflevector(pairs[i], pairs[i + 2], 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15,
                                                   28, 29, 30, 31);
        out[4 * i + 0] = __builtin_shufflevector(low, low, 0, 1, 2, 3, 4, 5, 6, 7);
        out[4 * i + 1] = __builtin_shufflevector(low, low, 8, 9, 10, 11, 12, 13, 14, 15);
        out[4 * i + 2] = __builtin_shufflevector(high, high, 0, 1, 2, 3, 4, 5, 6, 7);
        out[4 * i + 3] = __builtin_shufflevector(high, high, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// The eight pixels across an edge of eight lines, p[0] and q[0] nearest to it.
struct Edge {
    Lanes p[4], q[4];
};

// Eight lines across an edge at `at`: each line `pitch` after the one
// before, its pixels `step` apart (1 for a vertical edge).
struct Place {
    std::uint8_t* at;
    std::ptrdiff_t step, pitch;
};

// The lines' eight pixels from p3 to q3, one Bytes each.
[[gnu::always_inline]] inline void gather(const Place& place, Bytes across[8])
{
    if (place.step == 1) {
        Bytes rows[8];
        for (int i = 0; i < 8; ++i)
            std::memcpy(&rows[i], place.at + i * place.pitch - 4, 8);
        transpose(rows, across);
    } else {
        for (int k = 0; k < 8; ++k)
            std::memcpy(&across[k], place.at + (k - 4) * place.step, 8);
    }
}

[[gnu::always_inline]] inline Edge load(const Place& place)
{
    Bytes across[8];
    gather(place, across);
    Edge e;
    for (int k = 0; k < 4; ++k) {
        e.p[k] = __builtin_convertvector(across[3 - k], Lanes) - std::int16_t(128);
        e.q[k] = __builtin_convertvector(across[4 + k], Lanes) - std::int16_t(128);
    }
    return e;
}

// Writes back the `depth` pixels each side of the edge that a filter changes.
[[gnu::always_inline]] inline void store(const Place& place, const Edge& e, int depth)
{
    Bytes across[8];
    if (place.step == 1)
        gather(place, across);
    for (int k = 0; k < depth; ++k) {
        across[3 - k] = __builtin_convertvector(e.p[k] + std::int16_t(128), Bytes);
        across[4 + k] = __builtin_convertvector(e.q[k] + std::int16_t(128), Bytes);
    }
    if (place.step == 1) {
        Bytes rows[8];
        transpose(across, rows);
        for (int i = 0; i < 8; ++i)
            std::memcpy(place.at + i * place.pitch - 4, &rows[i], 8);
    } else {
        for (int k = 4 - depth; k < 4 + depth; ++k)
            std::memcpy(place.at + (k - 4) * place.step, &across[k], 8);
    }
}

Lanes simpleMask(const Edge& e, std::int32_t limit)
{
    return absolute(e.p[0] - e.q[0]) * 2 + (absolute(e.p[1] - e.q[1]) >> 1) <= broadcast(limit);
}

[[gnu::always_inline]] inline Lanes normalMask(const Edge& e, std::int32_t limit, std::int32_t interiorLimit)
{
    const Lanes interior = broadcast(interiorLimit);
    Lanes m = simpleMask(e, limit);
    for (int k = 0; k < 3; ++k)
        m &= (absolute(e.p[k + 1] - e.p[k]) <= interior) & (absolute(e.q[k + 1] - e.q[k]) <= interior);
    return m;
}

Lanes highVariance(const Edge& e, std::int32_t threshold)
{
    const Lanes t = broadcast(threshold);
    return (absolute(e.p[1] - e.p[0]) > t) | (absolute(e.q[1] - e.q[0]) > t);
}

// Moves the two pixels next to the edge by a, split 4 : 3 between the far
// and near side as the format rounds it; returns the far side's step.
[[gnu::always_inline]] inline Lanes adjustCentre(Edge& e, Lanes a, Lanes mask)
{
    const Lanes toQ = clampSigned(a + std::int16_t(4)) >> 3;
    const Lanes toP = clampSigned(a + std::int16_t(3)) >> 3;
    e.q[0] = select(mask, clampSigned(e.q[0] - toQ), e.q[0]);
    e.p[0] = select(mask, clampSigned(e.p[0] + toP), e.p[0]);
    return toQ;
}

Lanes centreStep(const Edge& e, Lanes outer) { return clampSigned(outer + (e.q[0] - e.p[0]) * 3); }

[[gnu::always_inline]] inline void simpleEdge(const Place& at, std::int32_t limit)
{
    Edge e = load(at);
    adjustCentre(e, centreStep(e, clampSigned(e.p[1] - e.q[1])), simpleMask(e, limit));
    store(at, e, 1);
}

[[gnu::always_inline]] inline void innerEdge(const Place& at, std::int32_t limit, const Vp8FilterStrength& s)
{
    Edge e = load(at);
    const Lanes mask = normalMask(e, limit, s.interiorLimit);
    const Lanes high = highVariance(e, s.hevThreshold);
    const Lanes toQ = adjustCentre(e, centreStep(e, clampSigned(e.p[1] - e.q[1]) & high), mask);
    // Where the variance is low the next pixels out move by half as much.
    const Lanes outer = mask & ~high;
    const Lanes a = (toQ + std::int16_t(1)) >> 1;
    e.q[1] = select(outer, clampSigned(e.q[1] - a), e.q[1]);
    e.p[1] = select(outer, clampSigned(e.p[1] + a), e.p[1]);
    store(at, e, 2);
}

[[gnu::always_inline]] inline void macroblockEdge(const Place& at, std::int32_t limit, const Vp8FilterStrength& s)
{
    Edge e = load(at);
    const Lanes mask = normalMask(e, limit, s.interiorLimit);
    const Lanes high = highVariance(e, s.hevThreshold);
    const Lanes w = centreStep(e, clampSigned(e.p[1] - e.q[1]));
    // Low variance spreads the step over three pixels each side, 27 : 18 : 9.
    const Lanes smooth = mask & ~high;
    for (int k = 2; k >= 0; --k) {
        const Lanes a = clampSigned((w * std::int16_t(27 - 9 * k) + std::int16_t(63)) >> 7);
        e.q[k] = select(smooth, clampSigned(e.q[k] - a), e.q[k]);
        e.p[k] = select(smooth, clampSigned(e.p[k] + a), e.p[k]);
    }
    adjustCentre(e, w, mask & high);
    store(at, e, 3);
}

} // namespace

Vp8FilterStrength makeFilterStrength(std::uint32_t level, std::uint32_t sharpness, bool innerEdges)
{
    Vp8FilterStrength s;
    s.level = std::uint8_t(level);
    std::uint32_t interior = level;
    if (sharpness) {
        interior >>= sharpness > 4 ? 2 : 1;
        if (interior > 9 - sharpness)
            interior = 9 - sharpness;
    }
    s.interiorLimit = std::uint8_t(interior ? interior : 1);
    s.hevThreshold = level >= 40 ? 2 : level >= 15 ? 1 : 0;
    s.innerEdges = innerEdges;
    return s;
}

// With AVX2 the byte shuffles and 16-bit lanes take an instruction each; the
// results are the same. The edge filters are inlined into each version.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void filterMacroblock(const Vp8FilterStrength& s, bool simple, std::uint8_t* y, std::ptrdiff_t lumaStride,
                      std::uint8_t* u, std::uint8_t* v, std::ptrdiff_t chromaStride, bool leftEdge, bool topEdge)
{
    if (s.level == 0)
        return;
    const std::int32_t edgeLimit = 2 * (s.level + 2) + s.interiorLimit;
    const std::int32_t innerLimit = 2 * s.level + s.interiorLimit;
    // Each edge of 16 luma lines in two halves, of the chroma planes one each.
    const auto luma = [&](auto filter, std::uint8_t* at, bool vertical, std::int32_t limit)
        __attribute__((always_inline))
    {
        const std::ptrdiff_t step = vertical ? 1 : lumaStride, pitch = vertical ? lumaStride : 1;
        filter(Place{at, step, pitch}, limit);
        filter(Place{at + 8 * pitch, step, pitch}, limit);
    };
    const auto chroma = [&](auto filter, std::ptrdiff_t offset, bool vertical, std::int32_t limit)
        __attribute__((always_inline))
    {
        const std::ptrdiff_t step = vertical ? 1 : chromaStride, pitch = vertical ? chromaStride : 1;
        filter(Place{u + offset, step, pitch}, limit);
        filter(Place{v + offset, step, pitch}, limit);
    };
    const auto simpleFilter = [](const Place& at, std::int32_t limit) __attribute__((always_inline))
    {
        simpleEdge(at, limit);
    };
    const auto edgeFilter = [&](const Place& at, std::int32_t limit) __attribute__((always_inline))
    {
        macroblockEdge(at, limit, s);
    };
    const auto innerFilter = [&](const Place& at, std::int32_t limit) __attribute__((always_inline))
    {
        innerEdge(at, limit, s);
    };
    if (simple) {
        if (leftEdge)
            luma(simpleFilter, y, true, edgeLimit);
        if (s.innerEdges)
            for (int x = 4; x < 16; x += 4)
                luma(simpleFilter, y + x, true, innerLimit);
        if (topEdge)
            luma(simpleFilter, y, false, edgeLimit);
        if (s.innerEdges)
            for (int r = 4; r < 16; r += 4)
                luma(simpleFilter, y + r * lumaStride, false, innerLimit);
        return;
    }
    if (leftEdge) {
        luma(edgeFilter, y, true, edgeLimit);
        chroma(edgeFilter, 0, true, edgeLimit);
    }
    if (s.innerEdges) {
        for (int x = 4; x < 16; x += 4)
            luma(innerFilter, y + x, true, innerLimit);
        chroma(innerFilter, 4, true, innerLimit);
    }
    if (topEdge) {
        luma(edgeFilter, y, false, edgeLimit);
        chroma(edgeFilter, 0, false, edgeLimit);
    }
    if (s.innerEdges) {
        for (int r = 4; r < 16; r += 4)
            luma(innerFilter, y + r * lumaStride, false, innerLimit);
        chroma(innerFilter, 4 * chromaStride, false, innerLimit);
    }
}

} // namespace ZARV::Webp
