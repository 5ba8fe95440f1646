#include "framework/webp/Vp8LoopFilter.h"

#include <cstdlib>

namespace ZARV::Webp {

namespace {

std::int32_t clampSigned(std::int32_t v) { return v < -128 ? -128 : v > 127 ? 127 : v; }
std::uint8_t toPixel(std::int32_t v) { return std::uint8_t(clampSigned(v) + 128); }

// The pixels across an edge: p[-1] and p[0] are its two sides, `step` apart.
struct Edge {
    std::uint8_t* at;
    std::ptrdiff_t step;
    std::int32_t operator[](int i) const { return std::int32_t(at[i * step]) - 128; }
    void set(int i, std::int32_t v) const { at[i * step] = toPixel(v); }
};

bool simpleThreshold(const Edge& e, std::int32_t limit)
{
    return std::abs(e[-1] - e[0]) * 2 + (std::abs(e[-2] - e[1]) >> 1) <= limit;
}

bool normalThreshold(const Edge& e, std::int32_t limit, std::int32_t interior)
{
    return simpleThreshold(e, limit) && std::abs(e[-4] - e[-3]) <= interior && std::abs(e[-3] - e[-2]) <= interior &&
           std::abs(e[-2] - e[-1]) <= interior && std::abs(e[3] - e[2]) <= interior &&
           std::abs(e[2] - e[1]) <= interior && std::abs(e[1] - e[0]) <= interior;
}

bool highVariance(const Edge& e, std::int32_t threshold)
{
    return std::abs(e[-2] - e[-1]) > threshold || std::abs(e[1] - e[0]) > threshold;
}

// Moves the two pixels next to the edge towards each other; returns the
// step taken on the far side, which the inner-edge filter reuses.
std::int32_t adjustCentre(const Edge& e, bool outerTaps)
{
    const std::int32_t p0 = e[-1], q0 = e[0];
    const std::int32_t a = clampSigned((outerTaps ? clampSigned(e[-2] - e[1]) : 0) + 3 * (q0 - p0));
    const std::int32_t toP = clampSigned(a + 3) >> 3;
    const std::int32_t toQ = clampSigned(a + 4) >> 3;
    e.set(0, q0 - toQ);
    e.set(-1, p0 + toP);
    return toQ;
}

void simpleEdge(Edge e, std::ptrdiff_t pitch, std::uint32_t count, std::int32_t limit)
{
    for (std::uint32_t i = 0; i < count; ++i, e.at += pitch)
        if (simpleThreshold(e, limit))
            adjustCentre(e, true);
}

void innerEdge(Edge e, std::ptrdiff_t pitch, std::uint32_t count, std::int32_t limit, const Vp8FilterStrength& s)
{
    for (std::uint32_t i = 0; i < count; ++i, e.at += pitch) {
        if (!normalThreshold(e, limit, s.interiorLimit))
            continue;
        const bool high = highVariance(e, s.hevThreshold);
        const std::int32_t a = (adjustCentre(e, high) + 1) >> 1;
        if (!high) {
            e.set(1, e[1] - a);
            e.set(-2, e[-2] + a);
        }
    }
}

void macroblockEdge(Edge e, std::ptrdiff_t pitch, std::uint32_t count, std::int32_t limit, const Vp8FilterStrength& s)
{
    for (std::uint32_t i = 0; i < count; ++i, e.at += pitch) {
        if (!normalThreshold(e, limit, s.interiorLimit))
            continue;
        if (highVariance(e, s.hevThreshold)) {
            adjustCentre(e, true);
            continue;
        }
        const std::int32_t w = clampSigned(clampSigned(e[-2] - e[1]) + 3 * (e[0] - e[-1]));
        for (int k = 0; k < 3; ++k) {
            const std::int32_t a = clampSigned(((27 - 9 * k) * w + 63) >> 7);
            e.set(k, e[k] - a);
            e.set(-1 - k, e[-1 - k] + a);
        }
    }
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

void filterMacroblock(const Vp8FilterStrength& s, bool simple, std::uint8_t* y, std::ptrdiff_t lumaStride,
                      std::uint8_t* u, std::uint8_t* v, std::ptrdiff_t chromaStride, bool leftEdge, bool topEdge)
{
    if (s.level == 0)
        return;
    const std::int32_t edgeLimit = 2 * (s.level + 2) + s.interiorLimit;
    const std::int32_t innerLimit = 2 * s.level + s.interiorLimit;
    if (simple) {
        if (leftEdge)
            simpleEdge({y, 1}, lumaStride, 16, edgeLimit);
        if (s.innerEdges)
            for (int x = 4; x < 16; x += 4)
                simpleEdge({y + x, 1}, lumaStride, 16, innerLimit);
        if (topEdge)
            simpleEdge({y, lumaStride}, 1, 16, edgeLimit);
        if (s.innerEdges)
            for (int r = 4; r < 16; r += 4)
                simpleEdge({y + r * lumaStride, lumaStride}, 1, 16, innerLimit);
        return;
    }
    if (leftEdge) {
        macroblockEdge({y, 1}, lumaStride, 16, edgeLimit, s);
        macroblockEdge({u, 1}, chromaStride, 8, edgeLimit, s);
        macroblockEdge({v, 1}, chromaStride, 8, edgeLimit, s);
    }
    if (s.innerEdges) {
        for (int x = 4; x < 16; x += 4)
            innerEdge({y + x, 1}, lumaStride, 16, innerLimit, s);
        innerEdge({u + 4, 1}, chromaStride, 8, innerLimit, s);
        innerEdge({v + 4, 1}, chromaStride, 8, innerLimit, s);
    }
    if (topEdge) {
        macroblockEdge({y, lumaStride}, 1, 16, edgeLimit, s);
        macroblockEdge({u, chromaStride}, 1, 8, edgeLimit, s);
        macroblockEdge({v, chromaStride}, 1, 8, edgeLimit, s);
    }
    if (s.innerEdges) {
        for (int r = 4; r < 16; r += 4)
            innerEdge({y + r * lumaStride, lumaStride}, 1, 16, innerLimit, s);
        innerEdge({u + 4 * chromaStride, chromaStride}, 1, 8, innerLimit, s);
        innerEdge({v + 4 * chromaStride, chromaStride}, 1, 8, innerLimit, s);
    }
}

} // namespace ZARV::Webp
