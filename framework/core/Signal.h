#pragma once

#include "framework/core/Exception.h"
#include "framework/core/Tuple.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ZARV {

// Number of elements of a shape. A shape whose count does not fit the 32-bit
// count (possible with hostile dimensions) is refused instead of wrapping.
template <unsigned N>
std::uint32_t signalCount(const Tuple<N, unsigned>& dimensions)
{
    std::uint64_t product = 1;
    for (unsigned extent : dimensions) {
        product *= extent;
        if (product > 0xFFFFFFFFu)
            throw SpaceException<std::uint64_t>(product, 0xFFFFFFFFu);
    }
    return std::uint32_t(product);
}

// Dense N-dimensional array; dimension 0 varies fastest. P is T* for
// writable kinds and const T* for read-only views.
template <unsigned N, class T, class P>
class SignalBase {
public:
    static constexpr unsigned dimensionCount = N;
    using Element = T;
    using Reference = std::remove_pointer_t<P>&;

    virtual ~SignalBase() = default;
    // Views reshape within their capacity; owners reallocate when the count
    // changes and copy the first elements by linear index when asked to keep.
    virtual void resize(const Tuple<N, unsigned>& dimensions, bool keep = false) = 0;

    const Tuple<N, unsigned>& dimensions() const { return shape; }
    std::uint32_t count() const { return elementCount; }

    const T* data() const { return elements; }
    P data() { return elements; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + elementCount; }
    P begin() { return elements; }
    P end() { return elements + elementCount; }

    const T& operator[](std::uint32_t i) const { return elements[i]; }
    Reference operator[](std::uint32_t i) { return elements[i]; }

    // Linear index of coordinates inside the dimensions.
    std::uint32_t index(const Tuple<N, unsigned>& coordinates) const
    {
        std::uint32_t result = coordinates[N - 1];
        for (unsigned k = N - 1; k-- > 0;)
            result = result * shape[k] + coordinates[k];
        return result;
    }

    const T& at(const Tuple<N, unsigned>& coordinates) const { return elements[index(coordinates)]; }
    Reference at(const Tuple<N, unsigned>& coordinates) { return elements[index(coordinates)]; }

    // Reads with every coordinate folded back into range by mirroring, so
    // the sample at the far edge is repeated once: n reads n - 1.
    const T& mirroredAt(const Tuple<N, unsigned>& coordinates) const
    {
        Tuple<N, unsigned> folded;
        for (unsigned k = 0; k < N; ++k) {
            unsigned n = shape[k], v = coordinates[k];
            if (n == 0)
                throw BoundException<unsigned>(v, 0);
            unsigned r = v % n;
            folded[k] = (v / n) % 2 == 0 ? r : n - 1 - r;
        }
        return at(folded);
    }

    void fill(const T& value) requires(!std::is_const_v<std::remove_pointer_t<P>>) { std::fill(begin(), end(), value); }

protected:
    SignalBase() = default;

    // Shared by the views: the storage stays, only the shape changes.
    void reshape(const Tuple<N, unsigned>& dimensions, std::uint32_t capacity)
    {
        std::uint32_t requested = signalCount(dimensions);
        if (requested > capacity)
            throw SpaceException<unsigned>(requested, capacity);
        shape = dimensions;
        elementCount = requested;
    }

    Tuple<N, unsigned> shape;
    std::uint32_t elementCount = 0;
    P elements = nullptr;
};

// Wire form: the N dimensions, then every element in storage order.
template <unsigned N, class T, class P>
class SinglaBaseSerializable : public SignalBase<N, T, P>, public Serializable {
public:
    void serialize(Serialization& serialization) override
    {
        Tuple<N, unsigned> dimensions = this->shape;
        serializeElements(serialization, dimensions);
        if (serialization.reading())
            this->resize(dimensions, false);
        for (auto& value : *this)
            serializeElement(serialization, value);
    }
};

// Owns its storage. Constructed signals start zeroed; storage that resize
// allocates is left for the caller to fill.
template <unsigned N, class T>
class Signal : public SinglaBaseSerializable<N, T, T*> {
public:
    Signal() = default;
    explicit Signal(const Tuple<N, unsigned>& dimensions)
    {
        resize(dimensions);
        this->fill(T());
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    Signal(Signal&& other) noexcept { swap(other); }
    Signal& operator=(Signal&& other) noexcept
    {
        swap(other);
        return *this;
    }
    ~Signal() override { delete[] this->elements; }

    void resize(const Tuple<N, unsigned>& dimensions, bool keep = false) override
    {
        std::uint32_t newCount = signalCount(dimensions);
        if (newCount != this->elementCount) {
            T* storage = newCount == 0 ? nullptr : new T[newCount];
            if (keep)
                std::copy_n(this->elements, std::min(newCount, this->elementCount), storage);
            delete[] this->elements;
            this->elements = storage;
        }
        this->shape = dimensions;
        this->elementCount = newCount;
    }

    // A shape of no more elements over the same storage, whose first
    // elements it keeps.
    void shrink(const Tuple<N, unsigned>& dimensions) { this->reshape(dimensions, this->elementCount); }

    // Takes over storage made with new T[] that holds at least the
    // dimensions' count of elements, in storage order.
    void adopt(T* storage, const Tuple<N, unsigned>& dimensions)
    {
        delete[] this->elements;
        this->elements = storage;
        this->shape = dimensions;
        this->elementCount = signalCount(dimensions);
    }

    // Takes the shape and the samples of any signal of the same kind.
    template <class P>
    void assign(const SignalBase<N, T, P>& source)
    {
        resize(source.dimensions());
        std::copy(source.begin(), source.end(), this->elements);
    }

    // Exchanges dimensions a and b together with the samples along them.
    void swapDimensions(unsigned a, unsigned b)
    {
        for (unsigned index : {a, b})
            if (index > N - 1)
                throw BoundException<unsigned>(index, N - 1);
        if (a == b)
            return;
        Tuple<N, unsigned> swapped = this->shape;
        std::swap(swapped[a], swapped[b]);
        // Stride in the new layout of each old dimension.
        Tuple<N, unsigned> stride;
        std::uint32_t step = 1;
        for (unsigned k = 0; k < N; ++k) {
            stride[k == a ? b : k == b ? a : k] = step;
            step *= swapped[k];
        }
        T* storage = this->elementCount == 0 ? nullptr : new T[this->elementCount];
        Tuple<N, unsigned> coordinates;
        std::uint32_t target = 0;
        for (std::uint32_t source = 0; source < this->elementCount; ++source) {
            storage[target] = this->elements[source];
            // Advance the old coordinates, dimension 0 fastest.
            for (unsigned k = 0; k < N; ++k) {
                target += stride[k];
                if (++coordinates[k] < this->shape[k])
                    break;
                target -= stride[k] * coordinates[k];
                coordinates[k] = 0;
            }
        }
        delete[] this->elements;
        this->elements = storage;
        this->shape = swapped;
    }

    // Afterwards dimension i is the former dimension order[i].
    void reorder(const Tuple<N, unsigned>& order)
    {
        Tuple<N, unsigned> current; // former dimension now at each position
        bool seen[N] = {};
        for (unsigned k = 0; k < N; ++k) {
            if (order[k] >= N || seen[order[k]])
                throw UnexpectedValueException("order tuple", "a tuple with all dimensions represented");
            seen[order[k]] = true;
            current[k] = k;
        }
        for (unsigned i = 0; i < N; ++i) {
            unsigned j = unsigned(std::find(current.begin() + i, current.end(), order[i]) - current.begin());
            if (j != i) {
                swapDimensions(i, j);
                std::swap(current[i], current[j]);
            }
        }
    }

private:
    void swap(Signal& other) noexcept
    {
        std::swap(this->shape, other.shape);
        std::swap(this->elementCount, other.elementCount);
        std::swap(this->elements, other.elements);
    }
};

// Writable view onto storage owned elsewhere; must not outlive it.
template <unsigned N, class T>
class SignalBorrow : public SinglaBaseSerializable<N, T, T*> {
public:
    SignalBorrow() = default;
    SignalBorrow(T* data, std::uint32_t capacity, const Tuple<N, unsigned>& dimensions) : available(capacity)
    {
        this->elements = data;
        this->reshape(dimensions, capacity);
    }
    explicit SignalBorrow(SignalBase<N, T, T*>& signal)
        : SignalBorrow(signal.data(), signal.count(), signal.dimensions())
    {
    }

    std::uint32_t capacity() const { return available; }

    // The contents are never touched, so `keep` makes no difference.
    void resize(const Tuple<N, unsigned>& dimensions, bool = false) override { this->reshape(dimensions, available); }

private:
    std::uint32_t available = 0;
};

// Read-only view onto storage owned elsewhere; must not outlive it.
template <unsigned N, class T>
class SignalConstBorrow : public SignalBase<N, T, const T*> {
public:
    SignalConstBorrow() = default;
    SignalConstBorrow(const T* data, std::uint32_t capacity, const Tuple<N, unsigned>& dimensions) : available(capacity)
    {
        this->elements = data;
        this->reshape(dimensions, capacity);
    }
    template <class P>
    explicit SignalConstBorrow(const SignalBase<N, T, P>& signal)
        : SignalConstBorrow(signal.data(), signal.count(), signal.dimensions())
    {
    }

    std::uint32_t capacity() const { return available; }

    void resize(const Tuple<N, unsigned>& dimensions, bool = false) override { this->reshape(dimensions, available); }

private:
    std::uint32_t available = 0;
};

} // namespace ZARV
