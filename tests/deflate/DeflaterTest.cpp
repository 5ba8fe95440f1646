/*
 * Checks the compressor by decoding its output with two readers, zlib and the project's own
 * Inflater, and by measuring how small that output is. Patterns from `inputs` go through
 * `deflate`, which feeds a Deflater writing into a growing buffer; `zlibInflate` and `ownInflate`
 * then turn the result back into bytes to compare. Two tests call `buildLimitedCode` directly and
 * inspect the code lengths it assigns, and the last one covers the zlib wrapper with its checksum.
 * Each helper call builds its own buffers and coders, so no state passes between tests. A buffer
 * is read only after `finish` has been called on its writer.
 */
#include "framework/deflate/Deflater.h"
#include "framework/deflate/Inflater.h"
#include "framework/deflate/LimitedCode.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"
#include "tests/deflate/DeflateTestSupport.h"
#include "tests/support/ShowLikeImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

using namespace ZARV;
using namespace ZARV::Deflate;
using namespace DeflateTest;

namespace {

Bytes contentOf(const IncrementalBuffer& buffer)
{
    return Bytes(buffer.constData(), buffer.constData() + buffer.size());
}

// Our DEFLATE stream of `input`, handed over in pieces of `piece` bytes.
Bytes deflate(const Bytes& input, std::size_t piece = SIZE_MAX)
{
    IncrementalBuffer written;
    BufferStream stream(written);
    Deflater deflater(stream);
    // The default piece makes one pass: `count` is clamped to the whole input, and the offset then
    // lands on SIZE_MAX and ends the loop. An empty input never enters the loop, so `finish` alone
    // has to produce a valid stream. A piece of 0 would loop forever.
    for (std::size_t offset = 0; offset < input.size(); offset += piece) {
        const std::size_t count = std::min(piece, input.size() - offset);
        deflater.write(input.data() + offset, std::uint32_t(count));
    }
    deflater.finish();
    return contentOf(written);
}

// zlib's raw inflate; fails the test on any error or trailing garbage.
Bytes zlibInflate(const Bytes& compressed, std::size_t expected)
{
    z_stream z{};
    // Negative window bits select raw DEFLATE without the zlib header and trailer, here with the
    // full 32 KiB window.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    // The spare byte exposes output that is too long: one byte extra shows up in `total_out`, and
    // more than that keeps `inflate` from reaching Z_STREAM_END.
    Bytes output(expected + 1);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    output.resize(z.total_out);
    inflateEnd(&z);
    return output;
}

Bytes ownInflate(const Bytes& compressed)
{
    BorrowConstBuffer source(compressed.data(), std::uint32_t(compressed.size()));
    ConstBufferStream stream(source);
    Inflater inflater;
    IncrementalBuffer output;
    inflater.inflate(stream, output);
    // The inflater has to consume the final block completely, so leftover bytes fail here even
    // when the output is right.
    EXPECT_TRUE(stream.atEnd());
    return contentOf(output);
}

Bytes repeated(const Bytes& unit, std::size_t times)
{
    Bytes bytes;
    for (std::size_t i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

Bytes showLikeRows()
{
    ShowLike::Image image = ShowLike::draw(24, 6.0f);
    return Bytes(image.pixels.constData(), image.pixels.constData() + image.pixels.size());
}

struct Input {
    const char* name;
    Bytes bytes;
};

std::vector<Input> inputs()
{
    Bytes alternating;
    for (int i = 0; i < 70000; ++i) {
        // Odd positions hold 0xAA and even ones i % 251, so position 250 gives 250 and position
        // 252 gives 1. Since 251 is odd, the whole pattern repeats only every 502 bytes.
        alternating.push_back(std::uint8_t(i % 2 ? 0xAA : i % 251));
    }
    // The 259-byte run is one literal followed by a match of 258, the longest DEFLATE allows.
    return {
        {"empty", {}},
        {"oneByte", {0x42}},
        {"threeBytes", bytesOf("abc")},
        {"zeros", Bytes(300000, 0)},
        {"shortRun", Bytes(259, 'x')},
        {"noise", noise(200000, 3)},
        {"prose", prose(300000)},
        // Repeats 20000 bytes apart lie inside the window, 40000 apart outside.
        {"nearRepeats", repeated(noise(20000, 11), 6)},
        {"farRepeats", repeated(noise(40000, 12), 3)},
        {"alternating", alternating},
        {"showLikeImage", showLikeRows()},
        // Block ends come after 16384 symbols, the window slides every 32 KiB.
        {"oneBlockOfLiterals", noise(16384, 4)},
        {"oneBlockAndOne", noise(16385, 5)},
        {"fullWindows", noise(65536, 6)},
        {"fullWindowsAndOne", noise(65537, 7)},
        {"textAcrossSlides", prose(3 * 65536 + 17)},
    };
}

} // namespace

TEST(Deflater, ZlibAndOurInflaterReadWhatItWrites)
{
    for (const Input& input : inputs()) {
        const Bytes compressed = deflate(input.bytes);
        EXPECT_EQ(zlibInflate(compressed, input.bytes.size()), input.bytes) << input.name;
        EXPECT_EQ(ownInflate(compressed), input.bytes) << input.name;
    }
}

TEST(Deflater, OutputDoesNotDependOnHowTheInputIsHandedOver)
{
    for (const Input& input : inputs()) {
        const Bytes whole = deflate(input.bytes);
        EXPECT_EQ(deflate(input.bytes, 1), whole) << input.name;
        // 4099 is no divisor of the window size, so piece borders drift against the 32 KiB slides
        // instead of coinciding with them.
        EXPECT_EQ(deflate(input.bytes, 4099), whole) << input.name;
    }
}

TEST(Deflater, ChoosesTheSmallestBlockType)
{
    // The type of the first block, in bits 1 and 2 of the first byte.
    struct Case {
        const char* name;
        Bytes input;
        std::uint32_t type;
    };
    // Type 0 is stored, 1 fixed and 2 dynamic. Even an empty input needs a block: a fixed one
    // takes 3 header bits and a 7-bit end code, 2 bytes in all, against 5 for a stored one.
    const std::vector<Case> cases = {
        {"empty", {}, 1},
        {"shortText", bytesOf("a bead, a bead, a bead"), 1},
        {"longText", prose(50000), 2},
        {"noise", noise(50000, 8), 0},
    };
    for (const Case& c : cases) {
        const Bytes compressed = deflate(c.input);
        ASSERT_FALSE(compressed.empty()) << c.name;
        EXPECT_EQ((compressed[0] >> 1) & 3, c.type) << c.name;
    }
    // Incompressible data costs no more than its stored blocks' headers.
    const Bytes random = noise(200000, 9);
    // For 200000 bytes this allows 200000 / 16384 + 1 = 13 blocks of 5 header bytes, 65 bytes on
    // top of the data.
    EXPECT_LE(deflate(random).size(), random.size() + 5 * (random.size() / 16384 + 1));
    // Long runs cost a few bits per 258 bytes.
    EXPECT_LT(deflate(Bytes(1 << 20, 7)).size(), 1200u);
}

TEST(Deflater, LimitedCodesAreOptimalAndComplete)
{
    // The cheapest lengths by exhaustive search, for small alphabets.
    auto cheapest = [](const std::vector<std::uint32_t>& frequencies, std::uint32_t limit) {
        const std::size_t n = frequencies.size();
        std::vector<std::uint32_t> lengths(n, 1);
        std::uint64_t best = UINT64_MAX;
        while (true) {
            double kraft = 0;
            std::uint64_t cost = 0;
            for (std::size_t i = 0; i < n; ++i) {
                kraft += std::ldexp(1.0, -int(lengths[i]));
                cost += std::uint64_t(frequencies[i]) * lengths[i];
            }
            if (kraft <= 1.0) {
                best = std::min(best, cost);
            }
            // Counts through all length combinations like an odometer: places at the limit fall
            // back to 1 and the next place goes up, so with limit 3 the lengths {3, 1} become {1,
            // 2}. Running off the end means every combination was tried. Some combination must
            // satisfy the Kraft sum, which holds here because at most 7 symbols share 8 or more
            // code words.
            std::size_t i = 0;
            while (i < n && lengths[i] == limit) {
                lengths[i++] = 1;
            }
            if (i == n) {
                return best;
            }
            ++lengths[i];
        }
    };
    std::uint32_t seed = 1;
    for (int round = 0; round < 60; ++round) {
        const std::size_t n = 2 + round % 6;
        std::vector<std::uint32_t> frequencies(n);
        for (std::uint32_t& f : frequencies) {
            seed = seed * 1103515245u + 12345u;
            // Skewed weights, so that small limits bind.
            f = 1 + (seed >> 16) % (round % 2 ? 1000 : 10) * ((seed >> 8) % 3 == 0 ? 50 : 1);
        }
        for (std::uint32_t limit : {3u, 4u}) {
            PrefixCode code{std::uint32_t(n)};
            buildLimitedCode(code, frequencies.data(), limit);
            std::uint64_t cost = 0;
            for (std::size_t i = 0; i < n; ++i) {
                cost += std::uint64_t(frequencies[i]) * code.entries[i].length;
            }
            // Costs are compared rather than lengths, because different assignments can tie for
            // the optimum.
            EXPECT_EQ(cost, cheapest(frequencies, limit)) << "round " << round << ", limit " << limit;
        }
    }

    // Fibonacci weights would give a 24-bit code without the limit.
    std::vector<std::uint32_t> fibonacci(286, 0);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < 26; ++i) {
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    }
    PrefixCode code(286);
    buildLimitedCode(code, fibonacci.data(), 15);
    double kraft = 0;
    for (std::size_t i = 0; i < 286; ++i) {
        // A symbol has a code exactly when its weight is nonzero.
        EXPECT_EQ(code.entries[i].length == 0, fibonacci[i] == 0) << i;
        EXPECT_LE(code.entries[i].length, 15u) << i;
        if (code.entries[i].length) {
            kraft += std::ldexp(1.0, -int(code.entries[i].length));
        }
    }
    // Exact comparison works because every term is a power of two no smaller than 2^-15, which a
    // double adds without rounding. A sum below 1 would mean unused code words, above 1 an
    // over-subscribed code.
    EXPECT_EQ(kraft, 1.0);
}

TEST(Deflater, CodesOfFewSymbolsAreStillComplete)
{
    // Decoders may refuse an incomplete code, so one used symbol or none
    // still gives two codes of one bit.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> frequencies;
        std::vector<std::uint32_t> lengths;
    };
    // The filler is the lowest unused symbol: with only symbol 2 in use it is symbol 0, and with
    // only symbol 0 in use it is symbol 1.
    const std::vector<Case> cases = {
        {"none", {0, 0, 0, 0}, {1, 1, 0, 0}},
        {"one", {0, 0, 9, 0}, {1, 0, 1, 0}},
        {"oneAtStart", {5, 0, 0, 0}, {1, 1, 0, 0}},
        {"two", {0, 3, 0, 8}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        PrefixCode code(4);
        buildLimitedCode(code, c.frequencies.data(), 15);
        std::vector<std::uint32_t> lengths;
        for (const PrefixCode::Entry& entry : code.entries) {
            lengths.push_back(entry.length);
        }
        EXPECT_EQ(lengths, c.lengths) << c.name;
    }
}

TEST(Writer, ZlibReadsTheStreamAndItsChecksum)
{
    // Pieces of many sizes join their checksums; zlib checks the result.
    for (const Input& input : {Input{"empty", {}}, Input{"prose", prose(200000)}, Input{"noise", noise(70000, 2)},
                               Input{"ones", Bytes(100000, 0xFF)}}) {
        IncrementalBuffer written;
        BufferStream stream(written);
        Zlib::Writer writer(stream);
        // Pieces grow as 1, 4, 13, 40 and so on, the last one clamped to what remains. The offset
        // must advance before `piece` grows, since it has to move by the size just written.
        for (std::size_t offset = 0, piece = 1; offset < input.bytes.size(); offset += piece, piece = piece * 3 + 1) {
            piece = std::min(piece, input.bytes.size() - offset);
            writer.write(input.bytes.data() + offset, std::uint32_t(piece));
        }
        writer.finish();
        const Bytes compressed = contentOf(written);
        Bytes output(input.bytes.size() + 1);
        // `size` goes in as the buffer's capacity and comes back as the decoded length.
        // `uncompress` also verifies the Adler-32 trailer, so a wrongly joined checksum fails the
        // assertion.
        uLongf size = uLongf(output.size());
        ASSERT_EQ(uncompress(output.data(), &size, compressed.data(), uLong(compressed.size())), Z_OK) << input.name;
        output.resize(size);
        EXPECT_EQ(output, input.bytes) << input.name;

        Inflater inflater;
        IncrementalBuffer own;
        Zlib::readZlib(inflater, written, std::uint32_t(input.bytes.size()), own);
        EXPECT_EQ(contentOf(own), input.bytes) << input.name;
    }
}
