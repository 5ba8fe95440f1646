/*
 * Provides fixed-length tuples in three roles (plain, point and vector), either owning their
 * elements or viewing elements held elsewhere. TupleBase does the storage work for both kinds, and
 * its S parameter decides which constructors and writable accessors exist. The role layers above
 * it change little but the Owned alias, which the free operators use to pick their result type, so
 * arithmetic on a view gives an owning tuple of the same role. Serialization is mixed in for the
 * owning types and visits the elements in index order. Element type changes in the constructors go
 * through convertElement.
 */
#pragma once

#include "framework/core/Serializable.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace ZARV {

// Converts one element the way the language converts scalars, but without its
// undefined cases: a float becomes an integer by truncation toward zero; for
// unsigned targets the truncation goes through a signed 64-bit value and keeps
// its low bits, so -1.5 becomes 4294967295. NaN and values beyond the 64-bit
// range (and, for signed targets, beyond the target's range) give the lowest
// value of the signed type, as the processor's truncating conversion does.
template <class To, class From>
constexpr To convertElement(From value)
{
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
        constexpr From limit = From(9223372036854775808.0); // 2^63
        // NaN fails both comparisons and so takes the minimum. The upper bound is exclusive
        // because 2^63 itself does not fit a signed 64-bit integer.
        std::int64_t wide =
            value >= -limit && value < limit ? std::int64_t(value) : std::numeric_limits<std::int64_t>::min();
        if constexpr (std::is_signed_v<To>) {
            // Without this check a narrow signed target would keep just the low bits: 300.0 would
            // become 44 in 8 bits, where -128 is wanted.
            if (wide < std::numeric_limits<To>::min() || wide > std::numeric_limits<To>::max())
                return std::numeric_limits<To>::min();
        }
        // Unsigned targets of 32 bits reduce modulo 2^32: 4294967297.0 becomes 1, and NaN, whose
        // low bits are zero here, becomes 0.
        return To(wide);
    } else {
        return static_cast<To>(value);
    }
}

// Hands one element to the serialization; `char` travels as its byte.
template <class T>
void serializeElement(Serialization& serialization, T& value)
{
    // char is a distinct type from both 8-bit integers, so no Serialization overload takes a
    // char&. The cast refers to the same byte, which lets reading write straight into value.
    if constexpr (std::is_same_v<T, char>)
        serialization(reinterpret_cast<std::uint8_t&>(value));
    else
        serialization(value);
}

// The owning types are declared ahead because the Owned aliases in the base classes name them
// before they are defined.
template <unsigned N, class T>
class Tuple;
template <unsigned N, class T>
class Point;
template <unsigned N, class T>
class Vector;

template <unsigned N, class T, class S>
class TupleBase;

// Any tuple, point, vector or view.
template <class X>
concept TupleLike = requires
{
    typename X::Element;
    typename X::Storage;
    X::elementCount;
}
&&std::derived_from<X, TupleBase<X::elementCount, typename X::Element, typename X::Storage>>;

// Tells an array member from a pointer member, which keeps the compound assignments below from
// being offered for views.
template <class X>
concept OwningTuple = TupleLike<X> && !std::is_pointer_v<typename X::Storage>;

// The role and the storage are deliberately not compared, so a point can be combined with a tuple,
// or with a view, of equal length and element type.
template <class X, class Y>
concept SameShape = TupleLike<X> && TupleLike<Y> &&
                    X::elementCount == Y::elementCount&& std::is_same_v<typename X::Element, typename Y::Element>;

// N elements of T, stored contiguously, index 0 first. S is either T[N]
// (owning) or const T* (a view onto elements owned elsewhere).
template <unsigned N, class T, class S>
class TupleBase {
public:
    static constexpr unsigned elementCount = N;
    using Element = T;
    using Storage = S;
    using Owned = Tuple<N, T>;
    static constexpr bool owning = !std::is_pointer_v<S>;

    // Value-initializes the storage: an owning tuple starts with zeros, which unit relies on,
    // while a view starts with a null pointer and must not be read.
    TupleBase() : elements{} {}

    // Takes exactly N numbers, which may differ in type since each is converted to T. With N == 1
    // it is explicit, so a lone number does not silently turn into a tuple.
    template <class... A>
        requires owning &&(sizeof...(A) == N) && (std::is_arithmetic_v<A> && ...) explicit(N == 1)
                                                     TupleBase(A... values)
            : elements{convertElement<T>(values)...}
        {
        }

        // Copies from any tuple of the same length; implicit between roles of the
        // same element type, explicit when the element type changes.
        template <class Other>
            requires owning && TupleLike<Other> &&
                (Other::elementCount == N) explicit(!std::is_same_v<typename Other::Element, T>)
                    TupleBase(const Other& other)
            {
                for (unsigned i = 0; i < N; ++i)
                    elements[i] = convertElement<T>(other[i]);
            }

            // Keeps the pointer without copying; source must lead to at least N elements that
            // outlive the view.
            explicit TupleBase(const T* source) requires(!owning) : elements(source) {}

            // Refers to the elements of other, so a view made from a temporary is dangling once
            // the full expression ends.
            template <class Other>
                requires(!owning)
            &&SameShape<TupleBase, Other> TupleBase(const Other& other) : elements(other.begin()) {}

            // The virtual destructor gives tuples a hidden pointer besides their elements, so an
            // array of tuples is not laid out as one contiguous run of T.
            virtual ~TupleBase() = default;

            // The index is not checked; it must be below N.
            const T& operator[](unsigned i) const { return elements[i]; }
            T& operator[](unsigned i) requires owning { return elements[i]; }

            // Taking the address of element 0 works for the array and for the pointer alike.
            const T* begin() const { return &elements[0]; }
            const T* end() const { return begin() + N; }
            T* begin() requires owning { return &elements[0]; }
            T* end() requires owning { return begin() + N; }

            // Product of all elements in the element type's arithmetic; integers wrap.
            T volume() const
            {
                // Multiplying unsigned avoids undefined signed overflow, and the low bits still
                // come out right for negative values: -2 times 3 is 2^64 - 6, which narrows to -6.
                // In 8 unsigned bits, 16 times 17 is 272 and gives 16.
                if constexpr (std::is_integral_v<T>) {
                    std::uint64_t product = 1;
                    for (T value : *this)
                        product *= std::uint64_t(value);
                    return T(product);
                } else {
                    T product = T(1);
                    for (T value : *this)
                        product *= value;
                    return product;
                }
            }

            T min() const { return *std::min_element(begin(), end()); }
            T max() const { return *std::max_element(begin(), end()); }

        protected:
            S elements;
};

// Adds no data. Redefining Owned is what makes the sum of a point and an offset a point again
// rather than a plain tuple.
template <unsigned N, class T, class S>
class PointBase : public TupleBase<N, T, S> {
public:
    using Owned = Point<N, T>;
    using TupleBase<N, T, S>::TupleBase;
};

template <unsigned N, class T, class S>
class VectorBase : public TupleBase<N, T, S> {
public:
    using Owned = Vector<N, T>;
    using TupleBase<N, T, S>::TupleBase;
};

// No length is written, so both sides must agree on N. Elements are bound by plain reference
// because reading replaces them in place, which needs a tuple with writable elements.
template <class X>
void serializeElements(Serialization& serialization, X& tuple)
{
    for (auto& value : tuple)
        serializeElement(serialization, value);
}

// Serialization is added here rather than in TupleBase, so the view types, which derive from the
// bases directly, do not carry a serialize method.
template <unsigned N, class T, class S>
class TupleBaseSerializable : public TupleBase<N, T, S>, public Serializable {
public:
    using TupleBase<N, T, S>::TupleBase;
    void serialize(Serialization& serialization) override { serializeElements(serialization, *this); }
};

template <unsigned N, class T, class S>
class PointBaseSerializable : public PointBase<N, T, S>, public Serializable {
public:
    using PointBase<N, T, S>::PointBase;
    void serialize(Serialization& serialization) override { serializeElements(serialization, *this); }
};

template <unsigned N, class T, class S>
class VectorBaseSerializable : public VectorBase<N, T, S>, public Serializable {
public:
    using VectorBase<N, T, S>::VectorBase;
    void serialize(Serialization& serialization) override { serializeElements(serialization, *this); }
};

// Fixes the storage to an array, so copying a tuple copies its elements.
template <unsigned N, class T>
class Tuple : public TupleBaseSerializable<N, T, T[N]> {
public:
    using TupleBaseSerializable<N, T, T[N]>::TupleBaseSerializable;
};

template <unsigned N, class T>
class Point : public PointBaseSerializable<N, T, T[N]> {
public:
    using PointBaseSerializable<N, T, T[N]>::PointBaseSerializable;
};

template <unsigned N, class T>
class Vector : public VectorBaseSerializable<N, T, T[N]> {
public:
    using VectorBaseSerializable<N, T, T[N]>::VectorBaseSerializable;
};

// Views must not outlive the elements they point to.
template <unsigned N, class T>
class TupleConstBorrow : public TupleBase<N, T, const T*> {
public:
    using TupleBase<N, T, const T*>::TupleBase;
};

template <unsigned N, class T>
class VectorConstBorrow : public VectorBase<N, T, const T*> {
public:
    using Owned = Vector<N, T>;
    using VectorBase<N, T, const T*>::VectorBase;
};

// Elements B to E-1 of a longer tuple.
template <unsigned B, unsigned E, class T>
class TupleConstSlice : public TupleConstBorrow<E - B, T> {
    // Besides refusing empty slices, this keeps the unsigned E - B from wrapping to a huge length.
    static_assert(B < E);

public:
    // The pointer is to the start of the whole tuple, not of the slice, and must have E elements
    // behind it. With B = 1 and E = 3, slice indices 0 and 1 are elements 1 and 2 of the whole.
    explicit TupleConstSlice(const T* whole) : TupleConstBorrow<E - B, T>(whole + B) {}

    // The length is checked at compile time here, unlike with the raw pointer.
    template <class Other>
        requires TupleLike<Other> && std::is_same_v<typename Other::Element, T> &&(Other::elementCount >= E)
            TupleConstSlice(const Other& whole)
            : TupleConstBorrow<E - B, T>(whole.begin() + B)
        {
        }
};

// The result is a plain Tuple whatever roles the operands have, with the elements of first in
// front: (1, 2) and (3) give (1, 2, 3).
template <class X, class Y>
    requires TupleLike<X> && TupleLike<Y> && std::is_same_v<typename X::Element, typename Y::Element>
        Tuple<X::elementCount + Y::elementCount, typename X::Element> join(const X& first, const Y& second)
    {
        Tuple<X::elementCount + Y::elementCount, typename X::Element> result;
        std::copy(first.begin(), first.end(), result.begin());
        std::copy(second.begin(), second.end(), result.begin() + X::elementCount);
        return result;
    }

// Sets one element in an otherwise zero tuple, so i = 1 with N = 3 gives (0, 1, 0); i must be
// below N.
template <unsigned N, class T>
Tuple<N, T> unit(unsigned i)
{
    Tuple<N, T> result;
    result[i] = T(1);
    return result;
}

// Element-wise arithmetic; the result has the role of the left operand.
#define ZARV_TUPLE_OPERATOR(op)                                                                                        \
    template <class L, class R>                                                                                        \
    requires OwningTuple<L> && SameShape<L, R> L& operator op##=(L& left, const R& right)                              \
    {                                                                                                                  \
        for (unsigned i = 0; i < L::elementCount; ++i)                                                                 \
            left[i] = typename L::Element(left[i] op right[i]);                                                        \
        return left;                                                                                                   \
    }                                                                                                                  \
    template <class L>                                                                                                 \
    requires OwningTuple<L> L& operator op##=(L& left, typename L::Element right)                                      \
    {                                                                                                                  \
        for (auto& value : left)                                                                                       \
            value = typename L::Element(value op right);                                                               \
        return left;                                                                                                   \
    }                                                                                                                  \
    template <class L, class R>                                                                                        \
        requires SameShape<L, R>                                                                                       \
    typename L::Owned operator op(const L& left, const R& right)                                                       \
    {                                                                                                                  \
        typename L::Owned result(left);                                                                                \
        return result op## = right;                                                                                    \
    }                                                                                                                  \
    template <class L>                                                                                                 \
        requires TupleLike<L>                                                                                          \
    typename L::Owned operator op(const L& left, typename L::Element right)                                            \
    {                                                                                                                  \
        typename L::Owned result(left);                                                                                \
        return result op## = right;                                                                                    \
    }

// The binary forms copy the left operand into its Owned type and then apply the compound form.
// Results are cast back to the element type after promotion, so 200 + 100 in unsigned 8-bit
// elements gives 44. The scalar is passed by value, so dividing a tuple by its own first element
// uses the original value throughout. Integer division truncates and needs nonzero divisors.
ZARV_TUPLE_OPERATOR(+)
ZARV_TUPLE_OPERATOR(-)
ZARV_TUPLE_OPERATOR(*)
ZARV_TUPLE_OPERATOR(/)
#undef ZARV_TUPLE_OPERATOR

template <class L, class R>
    requires SameShape<L, R>
bool operator==(const L& left, const R& right) { return std::equal(left.begin(), left.end(), right.begin()); }

// Strict weak order for map keys: the highest index is the most significant.
template <class L, class R>
    requires SameShape<L, R>
bool operator<(const L& left, const R& right)
{
    // Walks down from the last index, and the first difference decides: (5, 1) sorts before (0, 2)
    // because 1 < 2 at index 1.
    for (unsigned i = L::elementCount; i-- > 0;)
        if (left[i] != right[i])
            return left[i] < right[i];
    // Equal tuples must compare false in both directions, or an ordered map could not recognise a
    // key it already holds.
    return false;
}

} // namespace ZARV
