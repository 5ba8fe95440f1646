/*
 * Two-dimensional bitmaps packed into 32-bit words. The base class reads and writes single bits
 * and hands out SetBits, a range that visits only the bits that are 1 inside a box. The
 * serializable layer sends the shape and the words and relies on the virtual resize to provide
 * storage, which BinarySignal allocates and frees. Shape, word count and word pointer are shared
 * by all layers and must change together, as resize does.
 */
#pragma once

#include "framework/core/Exception.h"
#include "framework/core/Hyperrectangle.h"
#include "framework/core/Signal.h"
#include "framework/core/Tuple.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ZARV {

// One bit per element. Each row of D0 bits is padded to whole 32-bit words;
// bit k of the row-major bit string is bit (k mod 32) of word k / 32.
template <unsigned N, class W, class P>
class BinarySignalBase {
    static_assert(N == 2 && std::is_same_v<W, unsigned>, "binary signals are two-dimensional words of unsigned");

public:
    class SetBits;

    virtual void resize(const Tuple<N, unsigned>& dimensions, bool keep = false) = 0;
    virtual ~BinarySignalBase() = default;

    const Tuple<N, unsigned>& dimensions() const { return shape; }
    // Number of words, not of bits.
    std::uint32_t count() const { return wordCount; }
    const W* data() const { return words; }
    P data() { return words; }
    std::uint32_t wordsPerRow() const { return rowWords(shape[0]); }

    // Coordinates are column, then row, and are not checked. In a signal 40 wide a row takes 2
    // words, so (35, 1) is bit 3 of word 1 * 2 + 1 = 3.
    bool get(const Tuple<2, unsigned>& coordinates) const
    {
        return (words[word(coordinates)] >> (coordinates[0] % 32)) & 1u;
    }

    void set(const Tuple<2, unsigned>& coordinates, bool value)
    {
        W mask = W(1) << (coordinates[0] % 32);
        W& target = words[word(coordinates)];
        target = value ? target | mask : target & ~mask;
    }

    void clear() { std::fill_n(words, wordCount, W(0)); }

    // The set bits inside the box, in storage order, skipping zero words.
    SetBits setBits(const Hyperrectangle<2, unsigned>& box) const { return SetBits(*this, box); }

protected:
    // Rounds up without adding to the width first, which could overflow: 32 gives 1, 33 gives 2
    // and 0 gives 0.
    static std::uint32_t rowWords(unsigned width) { return width / 32 + (width % 32 != 0); }

    static std::uint32_t wordsFor(const Tuple<N, unsigned>& dimensions)
    {
        return signalCount(Tuple<N, unsigned>(rowWords(dimensions[0]), dimensions[1]));
    }

    std::uint32_t word(const Tuple<2, unsigned>& coordinates) const
    {
        return coordinates[1] * wordsPerRow() + coordinates[0] / 32;
    }

    Tuple<N, unsigned> shape;
    std::uint32_t wordCount = 0;
    P words = nullptr;
};

// Input range over the coordinates of set bits; the box is clipped to the signal.
template <unsigned N, class W, class P>
class BinarySignalBase<N, W, P>::SetBits {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Point<2, unsigned>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;
        reference operator*() const { return current; }
        pointer operator->() const { return &current; }
        iterator& operator++()
        {
            advance();
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            advance();
            return before;
        }
        // All finished iterators are equal, so a default-constructed one serves as the end.
        // Unfinished ones compare by position alone and should come from the same range.
        bool operator==(const iterator& other) const
        {
            return done == other.done && (done || current == other.current);
        }

    private:
        friend class SetBits;

        explicit iterator(const SetBits* range) : range(range), row(range->rowBegin), column(range->wordBegin)
        {
            done = row >= range->rowEnd || column >= range->wordEnd;
            if (!done) {
                // The first word must be loaded before advance, which then moves to the first set
                // bit or finishes.
                pending = range->maskedWord(row, column);
                advance();
            }
        }

        void advance()
        {
            // Passes over words with no bits left, going to the next row after the last word of
            // the box.
            while (pending == 0) {
                if (++column >= range->wordEnd) {
                    column = range->wordBegin;
                    if (++row >= range->rowEnd) {
                        done = true;
                        return;
                    }
                }
                pending = range->maskedWord(row, column);
            }
            unsigned bit = unsigned(std::countr_zero(pending));
            // Clears the lowest set bit, the one just found. With pending 10100 in binary in word
            // column 1, the bit is 2, the coordinate 34, and 10000 remains.
            pending &= pending - 1;
            current = Point<2, unsigned>(column * 32 + bit, row);
        }

        const SetBits* range = nullptr;
        unsigned row = 0, column = 0;
        W pending = 0;
        bool done = true;
        Point<2, unsigned> current;
    };

    SetBits(const BinarySignalBase& signal, const Hyperrectangle<2, unsigned>& box) : signal(&signal)
    {
        // Never computes origin + size, which could overflow. With an extent of 40, origin 30 and
        // size 20 give 30 to 40, while origin 50 gives the empty range 40 to 40.
        auto clip = [](unsigned origin, unsigned size, unsigned extent) {
            unsigned from = std::min(origin, extent);
            return std::pair<unsigned, unsigned>(from, from + std::min(size, extent - from));
        };
        std::tie(columnBegin, columnEnd) = clip(box.origin[0], box.size[0], signal.shape[0]);
        std::tie(rowBegin, rowEnd) = clip(box.origin[1], box.size[1], signal.shape[1]);
        wordBegin = columnBegin / 32;
        // A box without columns gets no words, so iteration ends at once instead of walking its
        // rows.
        wordEnd = columnEnd == columnBegin ? wordBegin : rowWords(columnEnd);
    }

    // The iterator points back at this range, so the range must outlive it, and the signal must
    // not be resized meanwhile.
    iterator begin() const { return iterator(this); }
    iterator end() const { return iterator(); }

private:
    // The word with the bits outside the box's columns cleared.
    W maskedWord(unsigned row, unsigned column) const
    {
        W value = signal->words[row * signal->wordsPerRow() + column];
        unsigned first = column * 32;
        // Both shifts stay below 32, as the language requires, because column lies between
        // wordBegin and wordEnd. For columns 35 to 40 and word 1, the shifts are 3 and 8, which
        // keeps bits 3 to 7. Padding is cut off too, since columnEnd never exceeds the width.
        if (columnBegin > first)
            value &= ~W(0) << (columnBegin - first);
        if (columnEnd < first + 32)
            value &= ~(~W(0) << (columnEnd - first));
        return value;
    }

    const BinarySignalBase* signal;
    unsigned columnBegin = 0, columnEnd = 0, rowBegin = 0, rowEnd = 0, wordBegin = 0, wordEnd = 0;
};

// Wire form: the dimensions, then every word as an unsigned 32-bit value.
template <unsigned N, class W, class P>
class BinarySignalSerializable : public BinarySignalBase<N, W, P>, public Serializable {
public:
    void serialize(Serialization& serialization) override
    {
        Tuple<N, unsigned> dimensions = this->shape;
        serializeElements(serialization, dimensions);
        // Must come before the loop, which needs the new word count and storage. If the dimensions
        // are unchanged, BinarySignal keeps its storage, so words about to be written survive.
        this->resize(dimensions, false);
        for (std::uint32_t i = 0; i < this->wordCount; ++i)
            serializeElement(serialization, this->words[i]);
    }
};

// Owns its words. A constructed signal starts with every bit 0; words that
// resize allocates are left for the caller to fill.
template <unsigned N, class W>
class BinarySignal : public BinarySignalSerializable<N, W, W*> {
public:
    BinarySignal() = default;
    explicit BinarySignal(const Tuple<N, unsigned>& dimensions)
    {
        resize(dimensions);
        // The array from resize is uninitialised, so the promised zeros come from here.
        this->clear();
    }
    // The words are owned through a plain pointer; a copied pointer would be deleted twice.
    BinarySignal(const BinarySignal&) = delete;
    BinarySignal& operator=(const BinarySignal&) = delete;

    void resize(const Tuple<N, unsigned>& dimensions, bool keep = false) override
    {
        if (keep)
            throw SupportException("binary signal resize");
        std::uint32_t newCount = this->wordsFor(dimensions);
        // Equal counts keep the storage and its old bits, even for another shape: 40 by 2 and 64
        // by 2 both take 4 words.
        if (newCount != this->wordCount) {
            // Allocated before the old words are deleted, so a failed allocation leaves the signal
            // as it was.
            W* storage = newCount == 0 ? nullptr : new W[newCount];
            delete[] this->words;
            this->words = storage;
        }
        this->shape = dimensions;
        this->wordCount = newCount;
    }

    ~BinarySignal() override { delete[] this->words; }
};

} // namespace ZARV
