#pragma once

#include "framework/core/Tuple.h"

namespace ZARV {

// Axis-aligned ellipsoid given by its centre and its radius along each axis.
template <unsigned N, class T>
class Hyperellipsoid : public Serializable {
public:
    Hyperellipsoid() = default;
    Hyperellipsoid(const Point<N, T>& centre, const Tuple<N, T>& radii) : centre(centre), radii(radii) {}

    void serialize(Serialization& serialization) override { serialization(centre)(radii); }

    Point<N, T> centre;
    Tuple<N, T> radii;
};

} // namespace ZARV
