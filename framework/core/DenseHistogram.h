/*
 * Declares a byte histogram as an abstract interface and a version with one counter per byte
 * value. Callers get iterators through begin() and end() as owned pointers to the abstract type,
 * and compare them with less() and equal() since the concrete type is hidden. Reading or advancing
 * an iterator at the end throws IteratorException.
 */
#pragma once

#include <cstdint>
#include <memory>

namespace ZARV {

template <class T>
class Histogram;

// Counts occurrences of byte symbols.
template <>
class Histogram<char> {
public:
    class AbstractIterator {
    public:
        virtual ~AbstractIterator() = default;
        virtual std::unique_ptr<AbstractIterator> clone() const = 0;
        virtual char symbol() const = 0;
        virtual std::uint32_t count() const = 0;
        virtual void next() = 0;
        virtual bool less(const AbstractIterator& other) const = 0;
        virtual bool equal(const AbstractIterator& other) const = 0;
    };

    virtual ~Histogram() = default;
    virtual void clear() = 0;
    virtual void add(const char* data, std::uint32_t count) = 0;
    // Hands the symbol back, so a call can stand inside an expression that uses it.
    virtual char add(char symbol) = 0;
    // At the first symbol with a count above 0.
    virtual std::unique_ptr<AbstractIterator> begin() const = 0;
    virtual std::unique_ptr<AbstractIterator> end() const = 0;
    virtual std::uint32_t count(char symbol) const = 0;
};

template <class T>
class DenseHistogram;

// One counter per byte value; counts wrap modulo 2^32.
template <>
class DenseHistogram<char> : public Histogram<char> {
public:
    // Walks the non-zero counts in storage order, bytes 0x80 to 0xFF first.
    class DenseIterator : public AbstractIterator {
    public:
        DenseIterator(const std::uint32_t* position, const std::uint32_t* end, char symbol);
        std::unique_ptr<AbstractIterator> clone() const override;
        char symbol() const override;
        std::uint32_t count() const override;
        void next() override;
        bool less(const AbstractIterator& other) const override;
        bool equal(const AbstractIterator& other) const override;

    private:
        void skipZeros();
        void checkValid() const;

        // Points into the histogram's own table without owning it; last is one past the final
        // counter and must not be read.
        const std::uint32_t* position;
        const std::uint32_t* last;
        char current;
    };

    void clear() override;
    void add(const char* data, std::uint32_t count) override;
    char add(char symbol) override;
    std::unique_ptr<AbstractIterator> begin() const override;
    std::unique_ptr<AbstractIterator> end() const override;
    std::uint32_t count(char symbol) const override;

private:
    static std::uint32_t slot(char symbol)
    {
        // Through signed char the result is the same whether plain char is signed or not: 0x80
        // gives 0, 0xFF gives 127, 0x00 gives 128 and 0x7F gives 255, so the index stays inside
        // the table.
        return static_cast<std::uint32_t>(static_cast<signed char>(symbol) + 128);
    }

    std::uint32_t counts[256] = {};
};

} // namespace ZARV
