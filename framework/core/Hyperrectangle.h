#pragma once

#include "framework/core/Tuple.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace ZARV {

// Axis-aligned box covering origin[d] <= p[d] < origin[d] + size[d].
template <unsigned N, class T>
class Hyperrectangle : public Serializable {
public:
    Hyperrectangle() = default;
    Hyperrectangle(const Point<N, T>& origin, const Tuple<N, T>& size) : origin(origin), size(size) {}

    bool contains(const Point<N, T>& p) const
    {
        for (unsigned d = 0; d < N; ++d) {
            // Integer boxes compare in 64 bits so that origin + size cannot wrap.
            if constexpr (std::is_integral_v<T>) {
                std::int64_t start = origin[d], value = p[d];
                if (value < start || value >= start + std::int64_t(size[d]))
                    return false;
            } else {
                if (p[d] < origin[d] || !(p[d] < origin[d] + size[d]))
                    return false;
            }
        }
        return true;
    }

    Point<N, T> centre() const requires std::is_floating_point_v<T> { return origin + size * T(0.5); }

    void recentre(const Point<N, T>& c) requires std::is_floating_point_v<T> { origin = c - size * T(0.5); }

    // Grows the box just enough to contain p.
    void include(const Point<N, T>& p) requires std::is_integral_v<T>
    {
        for (unsigned d = 0; d < N; ++d) {
            if (p[d] < origin[d]) {
                size[d] += origin[d] - p[d];
                origin[d] = p[d];
            } else {
                size[d] = std::max<T>(size[d], p[d] - origin[d] + 1);
            }
        }
    }

    void serialize(Serialization& serialization) override { serialization(origin)(size); }

    Point<N, T> origin;
    Tuple<N, T> size;
};

// The size with the aspect ratio of a that fits inside b.
inline Tuple<2, float> scaleToFit(const Tuple<2, float>& a, const Tuple<2, float>& b)
{
    return a * std::min(b[0] / a[0], b[1] / a[1]);
}

// The size with the aspect ratio of a that covers b.
inline Tuple<2, float> scaleToCover(const Tuple<2, float>& a, const Tuple<2, float>& b)
{
    return a * std::max(b[0] / a[0], b[1] / a[1]);
}

} // namespace ZARV
