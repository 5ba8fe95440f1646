/*
 * Checks the storage rules shared by dense signals and bit-packed binary signals: how coordinates
 * map to a linear index, what resizing keeps, and what goes over the wire. Owning signals allocate
 * their elements, while borrowed views reshape over storage of a fixed capacity and write through
 * to it. Most dense tests start from numbered(), where an element's value reveals its original
 * index, so any move of samples can be followed. The binary tests look at the words directly as
 * well as through get, set and setBits.
 */
#include "framework/core/Signal.h"
#include "framework/core/BinarySignal.h"
#include "framework/core/Exception.h"
#include "tests/core/Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

using namespace ZARV;

namespace {

using U2 = Tuple<2, unsigned>;
using U3 = Tuple<3, unsigned>;
using PU2 = Point<2, unsigned>;

// A signal whose every element holds its own linear index.
Signal<3, unsigned char> numbered(const U3& dimensions)
{
    // The element type holds 0 to 255, so values identify their index only up to 256 elements; the
    // largest shape used here has 60.
    Signal<3, unsigned char> signal(dimensions);
    std::iota(signal.begin(), signal.end(), 0);
    return signal;
}

TEST(Signal, DimensionZeroVariesFastest)
{
    Signal<3, unsigned char> image = numbered(U3(3u, 2u, 2u));
    EXPECT_EQ(image.count(), 12u);
    // The index is x + 3 · (y + 2 · z), here 1 + 3 · (1 + 2 · 1) = 10. The same rule puts (2, 1,
    // 0) at 5 and (0, 0, 1) at 6.
    EXPECT_EQ(image.index(U3(1u, 1u, 1u)), 10u);
    EXPECT_EQ(image.at(U3(2u, 1u, 0u)), 5);
    image.at(U3(0u, 0u, 1u)) = 99;
    EXPECT_EQ(image[6], 99);

    Signal<2, float> zeroed(U2(4u, 3u));
    for (float value : zeroed)
        EXPECT_EQ(value, 0.0f);
}

TEST(Signal, ResizeKeepsByLinearIndex)
{
    Signal<3, unsigned char> image = numbered(U3(3u, 2u, 2u));
    const unsigned char* storage = image.data();

    // Same count: storage and contents stay, whatever keep says.
    image.resize(U3(2u, 3u, 2u), false);
    EXPECT_EQ(image.data(), storage);
    EXPECT_EQ(image.dimensions(), U3(2u, 3u, 2u));
    EXPECT_EQ(image.at(U3(1u, 2u, 1u)), 11);

    // Growing with keep copies by linear index, not by coordinate: value 11, at (1, 2, 1) before,
    // is now at (2, 3, 0).
    image.resize(U3(3u, 4u, 2u), true);
    EXPECT_EQ(image.count(), 24u);
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(image[i], i);

    image.resize(U3(1u, 2u, 3u), true);
    EXPECT_EQ(image.count(), 6u);
    EXPECT_EQ(image[5], 5);

    // A single zero dimension empties the signal, and an empty signal has a null data pointer.
    image.resize(U3(0u, 5u, 5u));
    EXPECT_EQ(image.count(), 0u);
    EXPECT_EQ(image.data(), nullptr);
}

TEST(Signal, ShapesBeyondThe32BitCountAreRefused)
{
    // 65536 × 65536 would wrap to a count of 0.
    Signal<2, unsigned char> signal(U2(2u, 2u));
    // The refusal must come before any change, so the old count of 4 is still there afterwards.
    EXPECT_THROW(signal.resize(U2(65536u, 65536u)), SpaceException<std::uint64_t>);
    EXPECT_EQ(signal.count(), 4u);
    BinarySignal<2, unsigned> mask;
    // A mask is counted in words: 32 · 65536 bits give 65536 words per row, and 65536 such rows
    // reach 2³² words.
    EXPECT_THROW(mask.resize(U2(32u * 65536u, 65536u)), SpaceException<std::uint64_t>);
}

TEST(Signal, ViewsReshapeWithinTheirCapacity)
{
    Signal<3, unsigned char> image = numbered(U3(3u, 2u, 2u));
    // The view covers 12 borrowed elements, and that capacity, not the current shape, limits later
    // resizes.
    SignalConstBorrow<2, unsigned char> view(image.data(), 12, U2(3u, 4u));
    try {
        view.resize(U2(4u, 4u));
        FAIL() << "no exception";
    } catch (const SpaceException<unsigned>& e) {
        EXPECT_EQ(e.value, 16u);
        EXPECT_EQ(e.bound, 12u);
    }
    // A refused resize leaves the shape as it was.
    EXPECT_EQ(view.dimensions(), U2(3u, 4u));
    view.resize(U2(2u, 6u));
    EXPECT_EQ(view.count(), 12u);
    EXPECT_EQ(view.at(U2(1u, 5u)), 11);
    EXPECT_EQ(view.data(), image.data());

    Signal<2, unsigned char> copy;
    // Assigning from a view makes an owning copy, hence the different data pointer. The comparison
    // below takes both end iterators, so it also fails on a difference in length.
    copy.assign(view);
    EXPECT_EQ(copy.dimensions(), U2(2u, 6u));
    EXPECT_NE(copy.data(), image.data());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), image.begin(), image.end()));

    using Line = SignalConstBorrow<1, unsigned char>;
    EXPECT_THROW(Line(image.data(), 12, Tuple<1, unsigned>(13u)), SpaceException<unsigned>);

    SignalBorrow<2, unsigned char> writable(image.data(), 12, U2(6u, 2u));
    writable.at(U2(0u, 1u)) = 77;
    EXPECT_EQ(image[6], 77);
    // Shrinking a view keeps its capacity, so it can grow back to 12 and find the old elements
    // untouched.
    writable.resize(U2(1u, 1u));
    EXPECT_EQ(writable.capacity(), 12u);
    writable.resize(U2(12u, 1u));
    EXPECT_EQ(writable[11], 11);
}

TEST(Signal, MirroredAtRepeatsTheEdgeOnce)
{
    Signal<3, unsigned char> line = numbered(U3(4u, 1u, 1u));
    // Outside the signal the index runs backwards and starts with the edge element again: 4 maps
    // to 3, 7 to 0, and the pattern repeats from 8.
    const unsigned char expected[] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1};
    for (unsigned v = 0; v < std::size(expected); ++v)
        EXPECT_EQ(line.mirroredAt(U3(v, 0u, 0u)), expected[v]) << v;

    Signal<3, unsigned char> image = numbered(U3(3u, 2u, 2u));
    // Each dimension is mirrored on its own. In the second check x = 5 folds to 0 for width 3 and
    // y = 3 folds to 0 for height 2, while the last index is in range and stays.
    EXPECT_EQ(image.mirroredAt(U3(1u, 2u, 2u)), image.at(U3(1u, 1u, 1u)));
    EXPECT_EQ(image.mirroredAt(U3(5u, 3u, 1u)), image.at(U3(0u, 0u, 1u)));
}

TEST(Signal, SwapDimensionsMovesTheSamples)
{
    Signal<3, unsigned char> image = numbered(U3(3u, 5u, 4u));
    image.swapDimensions(0, 2);
    EXPECT_EQ(image.dimensions(), U3(4u, 5u, 3u));
    // The element once at (c, x, y) had index c + 3 · (x + 5 · y), and its value must now be found
    // at (y, x, c).
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 4; ++y)
                ASSERT_EQ(image.at(U3(y, x, c)), c + 3 * (x + 5 * y));

    image.swapDimensions(1, 1);
    EXPECT_EQ(image.dimensions(), U3(4u, 5u, 3u));
    try {
        image.swapDimensions(1, 3);
        FAIL() << "no exception";
    } catch (const BoundException<unsigned>& e) {
        // The bound reported is the last valid dimension index, 2, not the number of dimensions.
        EXPECT_EQ(e.value, 3u);
        EXPECT_EQ(e.bound, 2u);
    }
}

TEST(Signal, ReorderPermutesDimensions)
{
    // Interleaved (channels, width, height) to planes and back.
    Signal<3, unsigned char> image = numbered(U3(3u, 5u, 4u));
    // Entry i of the order names the old dimension that becomes dimension i: (1, 2, 0) turns (3,
    // 5, 4) into (5, 4, 3). The inverse, (2, 0, 1), restores the original layout.
    image.reorder(U3(1u, 2u, 0u));
    EXPECT_EQ(image.dimensions(), U3(5u, 4u, 3u));
    for (unsigned c = 0; c < 3; ++c)
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 4; ++y)
                ASSERT_EQ(image.at(U3(x, y, c)), c + 3 * (x + 5 * y));
    image.reorder(U3(2u, 0u, 1u));
    EXPECT_EQ(image.dimensions(), U3(3u, 5u, 4u));
    for (unsigned i = 0; i < image.count(); ++i)
        ASSERT_EQ(image[i], i);

    Signal<3, unsigned char> other = numbered(U3(2u, 3u, 4u));
    other.reorder(U3(2u, 1u, 0u));
    EXPECT_EQ(other.dimensions(), U3(4u, 3u, 2u));
    EXPECT_EQ(other.at(U3(3u, 1u, 0u)), 0 + 2 * (1 + 3 * 3));

    // These orders repeat a dimension or name one that does not exist. They must be refused before
    // samples move, as the shape check after the loop confirms.
    for (const U3& order : {U3(0u, 0u, 1u), U3(0u, 1u, 3u), U3(2u, 2u, 2u)}) {
        try {
            other.reorder(order);
            FAIL() << "accepted " << order[0] << order[1] << order[2];
        } catch (const UnexpectedValueException& e) {
            EXPECT_EQ(e.message(), "order tuple is not a tuple with all dimensions represented. ");
        }
    }
    EXPECT_EQ(other.dimensions(), U3(4u, 3u, 2u));
}

TEST(Signal, SerializesDimensionsThenSamples)
{
    Signal<2, unsigned char> pair(U2(2u, 1u));
    pair[0] = 7;
    pair[1] = 9;
    EXPECT_EQ(wireBytes(pair), words({2, 1}) + "\x07\x09");

    Signal<2, char> read;
    readWire(words({1, 3}) + "abc", read);
    EXPECT_EQ(read.dimensions(), U2(1u, 3u));
    EXPECT_EQ(std::string(read.begin(), read.end()), "abc");

    // A view takes the stored shape only within its capacity.
    short storage[4] = {};
    SignalBorrow<1, short> view(storage, 4, Tuple<1, unsigned>(1u));
    // The explicit length 4 is needed because the bytes contain a zero, where a plain C string
    // would end. Read in little-endian order, the two shorts are 1 and -1.
    readWire(words({2}) + std::string("\x01\x00\xff\xff", 4), view);
    EXPECT_EQ(view.count(), 2u);
    EXPECT_EQ(storage[0], 1);
    EXPECT_EQ(storage[1], -1);
    EXPECT_THROW(readWire(words({5}), view), SpaceException<unsigned>);
}

TEST(BinarySignal, RowsArePaddedToWholeWords)
{
    // A row of 33 bits needs two 32-bit words, so two rows take four; count() gives words, not
    // bits.
    BinarySignal<2, unsigned> mask(U2(33u, 2u));
    EXPECT_EQ(mask.count(), 4u);
    EXPECT_EQ(mask.wordsPerRow(), 2u);
    for (unsigned i = 0; i < mask.count(); ++i)
        EXPECT_EQ(mask.data()[i], 0u);

    struct Case {
        unsigned x, y, word, bit;
    };
    // The word is y · 2 + x / 32 and the bit is x % 32: (32, 1) lands in word 3, bit 0, and (5, 1)
    // in word 2, bit 5.
    for (const Case& c : {Case{32, 1, 3, 0}, Case{0, 0, 0, 0}, Case{31, 0, 0, 31}, Case{32, 0, 1, 0}, Case{0, 1, 2, 0},
                          Case{5, 1, 2, 5}}) {
        mask.clear();
        mask.set(PU2(c.x, c.y), true);
        for (unsigned i = 0; i < mask.count(); ++i)
            EXPECT_EQ(mask.data()[i], i == c.word ? 1u << c.bit : 0u) << c.x << "," << c.y << " word " << i;
        EXPECT_TRUE(mask.get(PU2(c.x, c.y)));
        mask.set(PU2(c.x, c.y), false);
        EXPECT_EQ(mask.data()[c.word], 0u);
    }
}

TEST(BinarySignal, SetBitsInStorageOrder)
{
    BinarySignal<2, unsigned> mask(U2(70u, 3u));
    // Listed row by row with x rising, the order in which setBits must deliver them. The x values
    // include both ends of a word and the last column, 69.
    const std::vector<PU2> bits = {PU2(0u, 0u), PU2(31u, 0u), PU2(69u, 0u), PU2(33u, 2u), PU2(64u, 2u)};
    for (const PU2& p : bits)
        mask.set(p, true);
    Hyperrectangle<2, unsigned> all(PU2(), mask.dimensions());
    // Begin and end come from two separate setBits calls, so iterators have to compare equal
    // across range objects.
    std::vector<PU2> found(mask.setBits(all).begin(), mask.setBits(all).end());
    EXPECT_EQ(found, bits);

    // A box narrower than the signal cuts words at its edges.
    found.clear();
    // The box covers x = 1 to 64. It drops the bits at 0 and 69 although they share words with
    // columns inside it.
    for (const PU2& p : mask.setBits(Hyperrectangle<2, unsigned>(PU2(1u, 0u), U2(64u, 3u))))
        found.push_back(p);
    EXPECT_EQ(found, (std::vector<PU2>{PU2(31u, 0u), PU2(33u, 2u), PU2(64u, 2u)}));

    BinarySignal<2, unsigned> empty(U2(40u, 2u));
    EXPECT_TRUE(empty.setBits(Hyperrectangle<2, unsigned>(PU2(), empty.dimensions())).begin() ==
                empty.setBits(Hyperrectangle<2, unsigned>(PU2(), empty.dimensions())).end());
}

TEST(BinarySignal, ResizeCannotKeepAndSerializesWords)
{
    BinarySignal<2, unsigned> mask(U2(33u, 2u));
    try {
        // Keeping is refused even though 40 bits need the same two words per row as 33.
        mask.resize(U2(40u, 2u), true);
        FAIL() << "no exception";
    } catch (const SupportException& e) {
        EXPECT_EQ(e.message(), "No support for binary signal resize. ");
    }
    mask.resize(U2(64u, 3u));
    EXPECT_EQ(mask.count(), 6u);

    mask.resize(U2(33u, 1u));
    // The wire check compares whole words, so they must be zero before the two bits are set.
    mask.clear();
    mask.set(PU2(32u, 0u), true);
    mask.set(PU2(1u, 0u), true);
    EXPECT_EQ(wireBytes(mask), words({33, 1, 2, 1}));

    BinarySignal<2, unsigned> read;
    // Word 5 holds bits 0 and 2 of row 0. The last word, 0x80, is the second of row 1, so its bit
    // 7 is x = 32 + 7 = 39.
    readWire(words({40, 2, 5, 0, 0, 0x80}), read);
    EXPECT_EQ(read.dimensions(), U2(40u, 2u));
    std::vector<PU2> found;
    for (const PU2& p : read.setBits(Hyperrectangle<2, unsigned>(PU2(), read.dimensions())))
        found.push_back(p);
    EXPECT_EQ(found, (std::vector<PU2>{PU2(0u, 0u), PU2(2u, 0u), PU2(39u, 1u)}));
}

} // namespace
