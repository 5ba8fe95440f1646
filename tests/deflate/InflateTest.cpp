#include "framework/core/Exception.h"
#include "framework/deflate/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "framework/zlib/Zlib.h"
#include "tests/deflate/DeflateTestSupport.h"
#include "tests/deflate/ReferenceInflater.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <zlib.h>

using namespace ZARV;
using namespace DeflateTest;

namespace {

// Raw DEFLATE through zlib, so block types can be forced with a strategy.
Bytes zlibDeflate(const Bytes& input, int level, int strategy)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    Bytes output(deflateBound(&z, uLong(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(input.size());
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    output.resize(z.total_out);
    deflateEnd(&z);
    return output;
}

// Stored, fixed and dynamic blocks in one stream, with matches reaching
// back across the block boundaries.
Bytes mixedBlocks(const Bytes& input)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes output(deflateBound(&z, uLong(input.size())) + 1000);
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    const std::size_t third = input.size() / 3;
    const int settings[3][2] = {{0, Z_DEFAULT_STRATEGY}, {9, Z_FIXED}, {6, Z_DEFAULT_STRATEGY}};
    for (std::size_t part = 0; part < 3; ++part) {
        EXPECT_EQ(deflateParams(&z, settings[part][0], settings[part][1]), Z_OK);
        z.next_in = const_cast<Bytef*>(input.data() + part * third);
        z.avail_in = uInt(part < 2 ? third : input.size() - 2 * third);
        EXPECT_EQ(deflate(&z, part < 2 ? Z_NO_FLUSH : Z_FINISH), part < 2 ? Z_OK : Z_STREAM_END);
    }
    output.resize(z.total_out);
    deflateEnd(&z);
    return output;
}

Bytes inflateAll(const Bytes& compressed)
{
    BorrowConstBuffer source(compressed.data(), std::uint32_t(compressed.size()));
    ConstBufferStream stream(source);
    IncrementalBuffer output;
    Deflate::Inflater inflater;
    EXPECT_TRUE(inflater.inflate(stream, output));
    return Bytes(output.constData(), output.constData() + output.size());
}

// zlib's raw inflate: the output, or nothing when zlib refuses the stream.
std::optional<Bytes> zlibInflate(const Bytes& compressed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes output;
    Bytes piece(1 << 16);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        status = inflate(&z, Z_NO_FLUSH);
        output.insert(output.end(), piece.data(), z.next_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? std::optional<Bytes>(output) : std::nullopt;
}

// A stream that cannot seek, so the inflater must not read ahead of its bits.
class ForwardStream : public ReadStream {
public:
    explicit ForwardStream(ReadStream& inner) : inner(inner) {}
    void read(void* destination, std::uint64_t count) override { inner.read(destination, count); }
    bool atEnd() override { return inner.atEnd(); }

private:
    ReadStream& inner;
};

// What a decoder made of a stream: the bytes and whether it stopped at the
// limit, or the refusal; and where it left the stream.
struct Outcome {
    bool complete = false;
    Bytes output;
    std::string error;
    std::uint64_t position = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << (o.error.empty() ? (o.complete ? "complete " : "cut ") : o.error) << o.output.size() << " bytes, at "
               << o.position;
}

// Collects what an inflater keeping only its window hands on.
class CollectingSink : public Deflate::InflateSink {
public:
    void take(const std::uint8_t* bytes, std::uint32_t count) override
    {
        output.insert(output.end(), bytes, bytes + count);
    }
    Bytes output;
};

// The inflater through its window into a sink.
struct WindowedInflater {
    bool inflate(ReadStream& stream, IncrementalBuffer& output, std::uint32_t limit)
    {
        CollectingSink sink;
        const bool complete = inflater.inflate(stream, sink, limit);
        output.assign(sink.output.data(), std::uint32_t(sink.output.size()));
        return complete;
    }
    Deflate::Inflater inflater;
};

// The inflater by its general step alone.
struct PlainInflater {
    PlainInflater() { inflater.usePlainPath(true); }
    bool inflate(ReadStream& stream, IncrementalBuffer& output, std::uint32_t limit)
    {
        return inflater.inflate(stream, output, limit);
    }
    Deflate::Inflater inflater;
};

template <class Decoder>
Outcome decode(const Bytes& compressed, std::uint32_t limit, bool seekable)
{
    BorrowConstBuffer source(compressed.data(), std::uint32_t(compressed.size()));
    ConstBufferStream buffer(source);
    ForwardStream forward(buffer);
    IncrementalBuffer output;
    Decoder decoder;
    Outcome outcome;
    try {
        outcome.complete = decoder.inflate(seekable ? static_cast<ReadStream&>(buffer) : forward, output, limit);
        outcome.output.assign(output.constData(), output.constData() + output.size());
        outcome.position = buffer.tell();
    } catch (const Exception& e) {
        outcome.error = e.message();
        // A seekable stream read in pieces is not set back after a refusal.
        outcome.position = seekable ? 0 : buffer.tell();
    }
    return outcome;
}

// The inflater gives what the reference decoder gives, reading a seekable
// stream in pieces or any other stream bit by bit.
void expectSameAsReference(const Bytes& compressed, const std::string& name,
                           std::uint32_t limit = Deflate::Inflater::NO_LIMIT)
{
    for (bool seekable : {true, false}) {
        const Outcome reference = decode<ReferenceInflater>(compressed, limit, seekable);
        EXPECT_EQ(decode<Deflate::Inflater>(compressed, limit, seekable), reference)
            << name << (seekable ? "" : " (unseekable)");
        EXPECT_EQ(decode<WindowedInflater>(compressed, limit, seekable), reference)
            << name << (seekable ? "" : " (unseekable)") << " through the window";
        EXPECT_EQ(decode<PlainInflater>(compressed, limit, seekable), reference)
            << name << (seekable ? "" : " (unseekable)") << " by the plain path";
    }
}

// Stored blocks of noise past the point where the window first slides,
// then matches reaching back the farthest distance, 32768, across it.
Bytes farMatches()
{
    BitStream stream;
    const std::uint32_t stored = 163000;
    for (std::uint32_t done = 0, seed = 3; done < stored; done += 50000, ++seed) {
        const std::uint32_t length = std::min(50000u, stored - done);
        stream.bits(0, 1).bits(0, 2);
        // The header ends on a byte boundary here: every block before is whole bytes.
        stream.bits(0, 5).bits(length, 16).bits(~length & 0xFFFF, 16);
        for (std::uint8_t byte : noise(length, seed)) {
            stream.bits(byte, 8);
        }
    }
    stream.bits(1, 1).bits(1, 2);
    for (int i = 0; i < 12; ++i) {
        // Length 258, distance symbol 29 with all 13 extra bits: 32768.
        stream.fixed(285).code(29, 5).bits(0x1FFF, 13);
    }
    stream.fixed(256);
    return stream.bytes();
}

std::string inflateError(const Bytes& compressed)
{
    try {
        inflateAll(compressed);
    } catch (const Exception& e) {
        return e.message();
    }
    return "no exception";
}

struct Step {
    std::uint32_t symbol;
    std::uint32_t extra = 0;
};

// Header and tables of a final dynamic block. `codeLengthLengths` holds the
// code length code's lengths by symbol; `steps` the code length symbols sent.
BitStream dynamicBlock(std::uint32_t literals, std::uint32_t distances,
                       const std::vector<std::uint32_t>& codeLengthLengths, const std::vector<Step>& steps)
{
    static const std::uint32_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint32_t sent = 4;
    for (std::uint32_t i = 0; i < 19; ++i) {
        if (codeLengthLengths[order[i]] != 0) {
            sent = std::max(sent, i + 1);
        }
    }
    BitStream out;
    out.bits(1, 1).bits(2, 2).bits(literals - 257, 5).bits(distances - 1, 5).bits(sent - 4, 4);
    for (std::uint32_t i = 0; i < sent; ++i) {
        out.bits(codeLengthLengths[order[i]], 3);
    }
    std::vector<std::uint32_t> codes = canonicalCodes(codeLengthLengths);
    for (const Step& step : steps) {
        out.code(codes[step.symbol], codeLengthLengths[step.symbol]);
        if (step.symbol == 16)
            out.bits(step.extra, 2);
        if (step.symbol == 17)
            out.bits(step.extra, 3);
        if (step.symbol == 18)
            out.bits(step.extra, 7);
    }
    return out;
}

std::vector<std::uint32_t> lengthsFor(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> symbolLengths)
{
    std::vector<std::uint32_t> lengths(19, 0);
    for (auto [symbol, length] : symbolLengths) {
        lengths[symbol] = length;
    }
    return lengths;
}

} // namespace

struct OracleCase {
    const char* name;
    Bytes data;
    int level;
    int strategy;
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class InflateOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(InflateOracle, InflatesWhatZlibDeflates)
{
    const OracleCase& c = GetParam();
    Bytes compressed = zlibDeflate(c.data, c.level, c.strategy);
    // Bytes after the stream must stay unread: the zlib trailer follows there.
    std::size_t end = compressed.size();
    compressed.insert(compressed.end(), {0xDE, 0xAD});
    BorrowConstBuffer source(compressed.data(), std::uint32_t(compressed.size()));
    ConstBufferStream stream(source);
    IncrementalBuffer output;
    Deflate::Inflater inflater;
    ASSERT_TRUE(inflater.inflate(stream, output));
    EXPECT_EQ(stream.tell(), end);
    ASSERT_EQ(output.size(), c.data.size());
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), output.constData()));
}

INSTANTIATE_TEST_SUITE_P(Zlib, InflateOracle,
                         testing::Values(OracleCase{"empty", {}, 6, Z_DEFAULT_STRATEGY},
                                         OracleCase{"storedProse", prose(150000), 0, Z_DEFAULT_STRATEGY},
                                         OracleCase{"fastProse", prose(150000), 1, Z_DEFAULT_STRATEGY},
                                         OracleCase{"defaultProse", prose(150000), 6, Z_DEFAULT_STRATEGY},
                                         OracleCase{"bestProse", prose(150000), 9, Z_DEFAULT_STRATEGY},
                                         OracleCase{"fixedProse", prose(70000), 9, Z_FIXED},
                                         OracleCase{"noise", noise(100000, 3), 9, Z_DEFAULT_STRATEGY},
                                         OracleCase{"huffmanOnly", noise(5000, 4), 6, Z_HUFFMAN_ONLY},
                                         OracleCase{"runs", Bytes(80000, 'x'), 9, Z_RLE},
                                         OracleCase{"fixedRuns", Bytes(3000, 0), 6, Z_FIXED}),
                         [](const testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

TEST(Inflater, CopiesRepeatPatternsAsByteWiseCopies)
{
    struct Case {
        const char* name;
        BitStream stream;
        std::string expected;
    };
    std::vector<Case> cases;
    // Length 258 at distance 1 after one byte.
    cases.push_back(
        {"run", BitStream().bits(1, 1).bits(1, 2).fixed('z').fixed(285).code(0, 5).fixed(256), std::string(259, 'z')});
    // Length 10 at distance 3 overlaps its own output.
    cases.push_back(
        {"overlap", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed('b').fixed('c').fixed(264).code(2, 5).fixed(256),
         "abcabcabcabca"});
    // Length 13 (symbol 266, extra bit 0) at distance 7 (symbol 5, extra bit 0):
    // the extra bits follow their codes least significant bit first.
    cases.push_back({"extraBits",
                     BitStream()
                         .bits(1, 1)
                         .bits(1, 2)
                         .fixed('1')
                         .fixed('2')
                         .fixed('3')
                         .fixed('4')
                         .fixed('5')
                         .fixed('6')
                         .fixed('7')
                         .fixed(266)
                         .bits(0, 1)
                         .code(5, 5)
                         .bits(0, 1)
                         .fixed(256),
                     "12345671234567123456"});
    // A stored block and a fixed block that refers back into it.
    BitStream mixed;
    mixed.bits(0, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFC, 16).bits('x', 8).bits('y', 8).bits('z', 8);
    mixed.bits(1, 1).bits(1, 2).fixed(257).code(2, 5).fixed(256);
    cases.push_back({"acrossBlocks", mixed, "xyzxyz"});
    for (const Case& c : cases) {
        Bytes output = inflateAll(c.stream.bytes());
        EXPECT_EQ(std::string(output.begin(), output.end()), c.expected) << c.name;
    }
}

TEST(Inflater, RepeatCarriesTheLastLiteralLengthIntoTheDistanceList)
{
    // 258 literal/length lengths: 'a' 1, 256 and 257 both 2; then the four
    // distance lengths as one repeat of the previous length, 2.
    BitStream stream = dynamicBlock(258, 4, lengthsFor({{1, 2}, {2, 2}, {16, 2}, {18, 2}}),
                                    {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {16, 1}});
    // 'a', then length 3 at distance 1, length 3 at distance 2, end of block.
    stream.code(0, 1).code(3, 2).code(0, 2).code(3, 2).code(1, 2).code(2, 2);
    Bytes output = inflateAll(stream.bytes());
    EXPECT_EQ(std::string(output.begin(), output.end()), "aaaaaaa");
}

TEST(Inflater, RepeatRunsOnFromTheLiteralLengthsIntoTheDistanceLengths)
{
    // 'a', 'b', 256 and 257 all 2 bits; the last repeat gives 257 its length
    // and runs on to give all four distance codes 2 bits, as one sequence.
    BitStream stream = dynamicBlock(258, 4, lengthsFor({{2, 1}, {16, 2}, {18, 2}}),
                                    {{18, 86}, {2}, {2}, {18, 127}, {18, 8}, {2}, {16, 2}});
    // "ab", length 3 at distance 2, length 3 at distance 4, end of block.
    stream.code(0, 2).code(1, 2).code(3, 2).code(1, 2).code(3, 2).code(3, 2).code(2, 2);
    const Bytes compressed = stream.bytes();
    EXPECT_EQ(zlibInflate(compressed), bytesOf("abababab"));
    EXPECT_EQ(inflateAll(compressed), bytesOf("abababab"));
    expectSameAsReference(compressed, "run into distances");
}

TEST(Inflater, BlockWithoutDistanceCodesHoldsOnlyLiterals)
{
    // 'a' 1, 256 and 257 both 2, one distance length 0.
    const BitStream tables = dynamicBlock(258, 1, lengthsFor({{0, 2}, {1, 2}, {2, 2}, {18, 2}}),
                                          {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {0}});
    const Bytes literals = BitStream(tables).code(0, 1).code(0, 1).code(2, 2).bytes();
    EXPECT_EQ(zlibInflate(literals), bytesOf("aa"));
    EXPECT_EQ(inflateAll(literals), bytesOf("aa"));
    // A length has no distance to go with it.
    const Bytes match = BitStream(tables).code(0, 1).code(3, 2).code(0, 5).code(2, 2).bytes();
    EXPECT_EQ(zlibInflate(match), std::nullopt);
    EXPECT_EQ(inflateError(match), "deflate : Invalid code word in distance code. ");
    expectSameAsReference(match, "match without distances");
}

TEST(Inflater, RejectsMalformedStreams)
{
    const std::string prefix = "deflate : ";
    struct Case {
        const char* name;
        BitStream stream;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"badComplement", BitStream().bits(1, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFD, 16),
                     prefix + "Missmatching length and length complement in no compression block. "});
    cases.push_back({"reservedType", BitStream().bits(1, 1).bits(3, 2), prefix + "Reserved block type detected. "});
    cases.push_back({"beforeStart", BitStream().bits(1, 1).bits(1, 2).fixed(257).code(0, 5),
                     prefix + "Back reference refer beyond beginning of buffer. "});
    cases.push_back({"oneBeforeStart", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(1, 5),
                     prefix + "Back reference refer beyond beginning of buffer. "});
    cases.push_back({"symbol286", BitStream().bits(1, 1).bits(1, 2).fixed(286),
                     prefix + "Invalid code word in literal/length code. "});
    cases.push_back({"symbol287", BitStream().bits(1, 1).bits(1, 2).fixed(287),
                     prefix + "Invalid code word in literal/length code. "});
    cases.push_back({"distance30", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(30, 5),
                     prefix + "Invalid code word in distance code. "});
    cases.push_back({"distance31", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(31, 5),
                     prefix + "Invalid code word in distance code. "});
    {
        // A literal/length code holding end of block alone ("0"), so "1" is unused.
        std::vector<Step> steps(256, Step{0});
        steps.push_back({1});
        steps.push_back({0});
        cases.push_back({"unusedLiteralCode", dynamicBlock(257, 1, lengthsFor({{0, 1}, {1, 1}}), steps).code(1, 1),
                         prefix + "Invalid code word in literal/length code. "});
    }
    cases.push_back({"incompleteCodeLengthCode", dynamicBlock(257, 1, lengthsFor({{0, 1}}), {}),
                     prefix + "Incomplete code lengths. "});
    cases.push_back({"tooManyLiteralLengths", dynamicBlock(287, 1, lengthsFor({{0, 1}, {18, 1}}), {}),
                     prefix + "Too many length or distance symbols. "});
    cases.push_back({"tooManyDistanceLengths", dynamicBlock(257, 31, lengthsFor({{0, 1}, {18, 1}}), {}),
                     prefix + "Too many length or distance symbols. "});
    cases.push_back({"repeatBeforeFirstLength", dynamicBlock(257, 1, lengthsFor({{1, 1}, {16, 1}}), {{16, 0}}),
                     prefix + "Repeat of the previous code length before the first. "});
    // 'a' and 'b' make a complete code without end of block.
    cases.push_back(
        {"missingEndOfBlock",
         dynamicBlock(257, 1, lengthsFor({{0, 2}, {1, 2}, {18, 1}}), {{18, 86}, {1}, {1}, {18, 127}, {18, 9}, {0}}),
         prefix + "Missing end of block code. "});
    // 'a' 1 and 256 2 leave a quarter of the code words unused.
    cases.push_back(
        {"incompleteLiteralCode",
         dynamicBlock(257, 1, lengthsFor({{1, 2}, {2, 2}, {18, 1}}), {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {1}}),
         prefix + "Incomplete code lengths. "});
    // A single distance code of two bits.
    cases.push_back({"incompleteDistanceCode",
                     dynamicBlock(258, 2, lengthsFor({{0, 2}, {1, 2}, {2, 2}, {18, 2}}),
                                  {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {2}, {0}}),
                     prefix + "Incomplete code lengths. "});
    cases.push_back({"tooManyLengths", dynamicBlock(257, 1, lengthsFor({{0, 1}, {18, 1}}), {{18, 127}, {18, 127}}),
                     prefix + "Invalid number of code length symbols unpacked. "});
    cases.push_back({"overSubscribed", dynamicBlock(257, 1, lengthsFor({{0, 1}, {1, 1}, {2, 1}}), {}),
                     prefix + "Over-subscribed code lengths. "});
    {
        // Distance lengths 1 and 0: distance code "1" is unused.
        BitStream stream = dynamicBlock(258, 2, lengthsFor({{0, 2}, {1, 2}, {2, 2}, {18, 2}}),
                                        {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {1}, {0}});
        stream.code(0, 1).code(3, 2).code(1, 1);
        cases.push_back({"unusedDistanceCode", stream, prefix + "Invalid code word in distance code. "});
    }
    cases.push_back(
        {"truncated", BitStream().bits(1, 1).bits(1, 2).fixed('a'), "Attempted to read over end of buffer. "});
    cases.push_back({"storedTruncated",
                     BitStream().bits(1, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFC, 16).bits('x', 8),
                     "Attempted to read over end of buffer. "});
    for (const Case& c : cases) {
        EXPECT_EQ(inflateError(c.stream.bytes()), c.message) << c.name;
        EXPECT_EQ(zlibInflate(c.stream.bytes()), std::nullopt) << c.name;
        expectSameAsReference(c.stream.bytes(), c.name);
    }
}

TEST(Inflater, StopsOncePastTheLimit)
{
    Bytes data = prose(200000);
    Bytes compressed = zlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
    BorrowConstBuffer source(compressed.data(), std::uint32_t(compressed.size()));
    Deflate::Inflater inflater;

    ConstBufferStream exact(source);
    IncrementalBuffer whole;
    EXPECT_TRUE(inflater.inflate(exact, whole, std::uint32_t(data.size())));
    EXPECT_EQ(whole.size(), data.size());

    ConstBufferStream limited(source);
    IncrementalBuffer part;
    EXPECT_FALSE(inflater.inflate(limited, part, 1000));
    EXPECT_GT(part.size(), 1000u);
    EXPECT_LE(part.size(), 1000u + 258u);
    EXPECT_LT(limited.tell(), compressed.size());
}

TEST(DeflateStored, SplitsIntoBlocksOfAtMost65535Bytes)
{
    struct Case {
        std::size_t size;
        std::vector<std::pair<std::uint32_t, bool>> blocks; // length, final
    };
    const std::vector<Case> cases = {
        {0, {{0, true}}},
        {65535, {{65535, true}}},
        {65536, {{65535, false}, {1, true}}},
        {70000, {{65535, false}, {4465, true}}},
    };
    for (const Case& c : cases) {
        Bytes input = noise(c.size, 11);
        IncrementalBuffer written;
        BufferStream stream(written);
        Zlib::deflateStored(BorrowConstBuffer(input.data(), std::uint32_t(input.size())), stream);
        const std::uint8_t* bytes = written.constData();
        std::size_t offset = 0;
        for (auto [length, final] : c.blocks) {
            ASSERT_LE(offset + 5 + length, written.size()) << c.size;
            EXPECT_EQ(bytes[offset], final ? 1 : 0) << c.size;
            EXPECT_EQ(bytes[offset + 1] | bytes[offset + 2] << 8, int(length)) << c.size;
            EXPECT_EQ(bytes[offset + 3] | bytes[offset + 4] << 8, int(~length & 0xFFFF)) << c.size;
            offset += 5 + length;
        }
        EXPECT_EQ(offset, written.size()) << c.size;
        EXPECT_EQ(inflateAll(Bytes(bytes, bytes + written.size())), input) << c.size;

        // zlib agrees that these are valid stored blocks.
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        Bytes check(c.size + 1);
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = written.size();
        z.next_out = check.data();
        z.avail_out = uInt(check.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << c.size;
        EXPECT_EQ(z.total_out, c.size);
        inflateEnd(&z);
    }
}

TEST(Inflater, DamagedStreamsAgreeWithZlibAndTheReference)
{
    // Damaged dynamic, fixed and stored streams: what zlib inflates we
    // inflate to the same bytes, what it refuses we refuse with a framework
    // exception, and the reference decoder agrees on every refusal and
    // where it leaves the stream. The sanitizer build catches stray accesses.
    const std::vector<Bytes> streams = {zlibDeflate(prose(3000), 9, Z_DEFAULT_STRATEGY),
                                        zlibDeflate(prose(2000), 6, Z_FIXED),
                                        zlibDeflate(noise(300, 2), 0, Z_DEFAULT_STRATEGY)};
    std::uint32_t seed = 1;
    std::set<std::string> messages;
    for (const Bytes& original : streams) {
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = original;
            for (int flips = 0; flips < 1 + round % 3; ++flips) {
                seed = seed * 1664525u + 1013904223u;
                damaged[(seed >> 8) % damaged.size()] ^= std::uint8_t(1u << (seed >> 29));
            }
            const std::string name = "round " + std::to_string(round);
            Outcome ours;
            try {
                ours = decode<Deflate::Inflater>(damaged, Deflate::Inflater::NO_LIMIT, true);
            } catch (...) {
                ADD_FAILURE() << "foreign exception in " << name;
                continue;
            }
            EXPECT_EQ(ours, decode<ReferenceInflater>(damaged, Deflate::Inflater::NO_LIMIT, true)) << name;
            EXPECT_EQ(decode<WindowedInflater>(damaged, Deflate::Inflater::NO_LIMIT, true), ours)
                << name << " through the window";
            const std::optional<Bytes> expected = zlibInflate(damaged);
            EXPECT_EQ(ours.error.empty(), expected.has_value()) << name << ": " << ours;
            if (expected && ours.error.empty()) {
                EXPECT_TRUE(ours.output == *expected) << name;
            }
            messages.insert(ours.error);
        }
    }
    // The damage reached the distinct checks, not one early refusal.
    EXPECT_GE(messages.size(), 8u);
}

TEST(Inflater, MatchesTheReferenceByteForByte)
{
    struct Case {
        const char* name;
        Bytes compressed;
    };
    std::vector<Case> cases = {
        // Stored blocks beyond one piece of the input.
        {"stored", zlibDeflate(noise(200000, 8), 0, Z_DEFAULT_STRATEGY)},
        {"fixed", zlibDeflate(prose(50000), 9, Z_FIXED)},
        {"dynamic", zlibDeflate(prose(300000), 9, Z_DEFAULT_STRATEGY)},
        {"fast", zlibDeflate(prose(100000), 1, Z_DEFAULT_STRATEGY)},
        {"literals", zlibDeflate(noise(70000, 12), 6, Z_HUFFMAN_ONLY)},
        // Long matches at distance 1 and at short and long periods.
        {"runs", zlibDeflate(Bytes(100000, 'r'), 9, Z_RLE)},
    };
    Bytes periods;
    // Every distance below a word overlaps its own output in the word-wise copies.
    for (std::uint32_t period : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u, 31u, 300u, 20000u}) {
        const Bytes pattern = noise(period, period);
        for (std::uint32_t i = 0; i < 2000 + 3 * period; ++i) {
            periods.push_back(pattern[i % period]);
        }
    }
    cases.push_back({"periods", zlibDeflate(periods, 9, Z_DEFAULT_STRATEGY)});
    cases.push_back({"mixedBlocks", mixedBlocks(prose(90000))});
    cases.push_back({"windowEdge", farMatches()});
    for (const Case& c : cases) {
        expectSameAsReference(c.compressed, c.name);
        // Cut short at the limit in the same place, whether the decoding
        // loop reaches it or the limit lies within its first match.
        for (std::uint32_t limit : {0u, 1u, 257u, 258u, 259u, 4321u, 65536u}) {
            expectSameAsReference(c.compressed, std::string(c.name) + " limited to " + std::to_string(limit), limit);
        }
    }
}

TEST(Inflater, MatchesTheReferenceOnPngSuiteStreams)
{
    const auto streams = pngSuiteStreams(QUILTO_SOURCE_DIR "/../shared/corpus/pngsuite");
    if (streams.empty()) {
        GTEST_SKIP() << "PngSuite not found beside the source folder";
    }
    for (const auto& [name, stream] : streams) {
        // Without the two header bytes, as a bare DEFLATE stream.
        const Bytes deflate(stream.begin() + std::min<std::size_t>(2, stream.size()), stream.end());
        expectSameAsReference(deflate, name);
        const std::optional<Bytes> expected = zlibInflate(deflate);
        const Outcome ours = decode<Deflate::Inflater>(deflate, Deflate::Inflater::NO_LIMIT, true);
        EXPECT_EQ(ours.error.empty(), expected.has_value()) << name << ": " << ours;
        if (expected && ours.error.empty()) {
            EXPECT_TRUE(ours.output == *expected) << name;
        }
    }
}
