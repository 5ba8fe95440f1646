/*
 * Tests the inflater from two sides: data compressed by zlib must come back unchanged, and streams
 * written bit by bit must give an exact output or an exact error message. inflateAll runs one raw
 * DEFLATE stream, and inflateError wraps it to return the message of a framework exception.
 * dynamicBlock writes a block's header and code lengths only, so its callers append the coded data
 * themselves. The stored-block writer is checked in the other direction, by reading its output
 * with both the inflater and zlib. Randomly damaged streams come last.
 */
#include "framework/core/Exception.h"
#include "framework/migration/Inflater.h"
#include "framework/migration/Zlib.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"
#include "tests/migration/DeflateTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <zlib.h>

using namespace ZARV;
using namespace DeflateTest;

namespace {

// Raw DEFLATE through zlib, so block types can be forced with a strategy.
Bytes zlibDeflate(const Bytes& input, int level, int strategy) {
    z_stream z{};
    // The negative window size selects raw DEFLATE with a 32 KiB window, without the zlib header
    // and trailer.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound gives enough room for the whole stream, so one Z_FINISH call must reach
    // Z_STREAM_END.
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

Bytes inflateAll(const Bytes& compressed) {
    BorrowConstBuffer source(compressed.data(), uint32_t(compressed.size()));
    ConstBufferStream stream(source);
    IncrementalBuffer output;
    Migration::Inflater inflater;
    // No limit is passed, so the inflater has to report that it ran to the end of the stream.
    EXPECT_TRUE(inflater.inflate(stream, output));
    return Bytes(output.constData(), output.constData() + output.size());
}

std::string inflateError(const Bytes& compressed) {
    try {
        inflateAll(compressed);
    } catch (const Exception& e) {
        // Only framework exceptions are turned into text; others reach the test. The text returned
        // on success matches no expected message.
        return e.message();
    }
    return "no exception";
}

// One symbol of the code length alphabet. extra is written only for the repeat symbols 16, 17 and
// 18.
struct Step {
    uint32_t symbol;
    uint32_t extra = 0;
};

// Header and tables of a final dynamic block. `codeLengthLengths` holds the
// code length code's lengths by symbol; `steps` the code length symbols sent.
BitStream dynamicBlock(uint32_t literals, uint32_t distances, const std::vector<uint32_t>& codeLengthLengths,
                       const std::vector<Step>& steps) {
    // DEFLATE sends the code length code's lengths in this order, which puts rarely used ones last
    // so that trailing zeros can be left out.
    static const uint32_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // At least four lengths are sent, because the header stores the count minus 4. Using symbol 1,
    // at index 17, raises the count to 18.
    uint32_t sent = 4;
    for (uint32_t i = 0; i < 19; ++i) {
        if (codeLengthLengths[order[i]] != 0) {
            sent = std::max(sent, i + 1);
        }
    }
    BitStream out;
    // Final bit, block type 2, then the three counts less their minimums: 258 literal/length
    // lengths are sent as 1, four distance lengths as 3.
    out.bits(1, 1).bits(2, 2).bits(literals - 257, 5).bits(distances - 1, 5).bits(sent - 4, 4);
    for (uint32_t i = 0; i < sent; ++i) {
        out.bits(codeLengthLengths[order[i]], 3);
    }
    std::vector<uint32_t> codes = canonicalCodes(codeLengthLengths);
    for (const Step& step : steps) {
        // Huffman codes go out most significant bit first, while the extra bits after them go
        // least significant bit first, hence the two different calls.
        out.code(codes[step.symbol], codeLengthLengths[step.symbol]);
        // The extra bits count up from the shortest repeat: 3 for symbols 16 and 17, 11 for symbol
        // 18. Symbol 18 with extra 86 therefore means 97 zeros.
        if (step.symbol == 16) out.bits(step.extra, 2);
        if (step.symbol == 17) out.bits(step.extra, 3);
        if (step.symbol == 18) out.bits(step.extra, 7);
    }
    return out;
}

std::vector<uint32_t> lengthsFor(std::initializer_list<std::pair<uint32_t, uint32_t>> symbolLengths) {
    // Symbols not named keep length 0, which means they have no code.
    std::vector<uint32_t> lengths(19, 0);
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

// GoogleTest finds this overload by its name and prints the case name instead of the parameter's
// contents.
void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class InflateOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(InflateOracle, InflatesWhatZlibDeflates) {
    const OracleCase& c = GetParam();
    Bytes compressed = zlibDeflate(c.data, c.level, c.strategy);
    // Bytes after the stream must stay unread: the zlib trailer follows there.
    size_t end = compressed.size();
    // Appended after end was taken, so the tell check below fails if the inflater reads ahead and
    // does not give the bytes back.
    compressed.insert(compressed.end(), {0xDE, 0xAD});
    BorrowConstBuffer source(compressed.data(), uint32_t(compressed.size()));
    ConstBufferStream stream(source);
    IncrementalBuffer output;
    Migration::Inflater inflater;
    ASSERT_TRUE(inflater.inflate(stream, output));
    EXPECT_EQ(stream.tell(), end);
    // The sizes must agree before the comparison, which reads as many output bytes as the input
    // has.
    ASSERT_EQ(output.size(), c.data.size());
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), output.constData()));
}

// Level 0 forces stored blocks, Z_FIXED the fixed codes, Z_HUFFMAN_ONLY literals without matches,
// and Z_RLE matches at distance 1 only. The 150000 byte inputs exceed both the 32 KiB window and
// the largest stored block.
INSTANTIATE_TEST_SUITE_P(
    Zlib, InflateOracle,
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

// When the distance is shorter than the length, the copy reads bytes it has itself just written.
// Copying the range as one block would give wrong output there.
TEST(Inflater, CopiesRepeatPatternsAsByteWiseCopies) {
    struct Case {
        const char* name;
        BitStream stream;
        std::string expected;
    };
    std::vector<Case> cases;
    // Length 258 at distance 1 after one byte.
    cases.push_back({"run", BitStream().bits(1, 1).bits(1, 2).fixed('z').fixed(285).code(0, 5).fixed(256),
                     std::string(259, 'z')});
    // Length 10 at distance 3 overlaps its own output.
    cases.push_back({"overlap",
                     BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed('b').fixed('c').fixed(264).code(2, 5).fixed(256),
                     "abcabcabcabca"});
    // Length 13 (symbol 266, extra bit 0) at distance 7 (symbol 5, extra bit 0):
    // the extra bits follow their codes least significant bit first.
    cases.push_back({"extraBits",
                     BitStream().bits(1, 1).bits(1, 2).fixed('1').fixed('2').fixed('3').fixed('4').fixed('5')
                         .fixed('6').fixed('7').fixed(266).bits(0, 1).code(5, 5).bits(0, 1).fixed(256),
                     "12345671234567123456"});
    // A stored block and a fixed block that refers back into it.
    BitStream mixed;
    // The three header bits are padded with five zeros to a byte boundary, as a stored block
    // requires. Length 3 and its complement 0xFFFC follow, then the three bytes.
    mixed.bits(0, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFC, 16).bits('x', 8).bits('y', 8).bits('z', 8);
    // Symbol 257 is length 3 and distance code 2 is distance 3, so the whole copy comes from the
    // previous block. Output history must survive the block change.
    mixed.bits(1, 1).bits(1, 2).fixed(257).code(2, 5).fixed(256);
    cases.push_back({"acrossBlocks", mixed, "xyzxyz"});
    for (const Case& c : cases) {
        Bytes output = inflateAll(c.stream.bytes());
        EXPECT_EQ(std::string(output.begin(), output.end()), c.expected) << c.name;
    }
}

// The steps give 97 zeros, length 1 for 'a' (97), 138 + 20 zeros up to 255, then 2 and 2 for 256
// and 257: 258 lengths in all. Symbol 16 with extra 1 repeats the last 2 four times, across the
// border into the distance list. Both lists must therefore be read as one sequence.
TEST(Inflater, RepeatCarriesTheLastLiteralLengthIntoTheDistanceList) {
    // 258 literal/length lengths: 'a' 1, 256 and 257 both 2; then the four
    // distance lengths as one repeat of the previous length, 2.
    BitStream stream = dynamicBlock(258, 4, lengthsFor({{1, 2}, {2, 2}, {16, 2}, {18, 2}}),
                                    {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {16, 1}});
    // 'a', then length 3 at distance 1, length 3 at distance 2, end of block.
    stream.code(0, 1).code(3, 2).code(0, 2).code(3, 2).code(1, 2).code(2, 2);
    Bytes output = inflateAll(stream.bytes());
    // One literal and two copies of three make seven. The codes in use are 0 for 'a', 10 for end
    // of block and 11 for length 3.
    EXPECT_EQ(std::string(output.begin(), output.end()), "aaaaaaa");
}

TEST(Inflater, SingleZeroDistanceLengthMeansFixedDistanceCodes) {
    // 'a' 1, 256 and 257 both 2, one distance length 0.
    BitStream stream = dynamicBlock(258, 1, lengthsFor({{0, 2}, {1, 2}, {2, 2}, {18, 2}}),
                                    {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {0}});
    // The distance is sent in five bits, as the fixed code for distance 1. One literal and a copy
    // of three give the four bytes expected below.
    stream.code(0, 1).code(3, 2).code(0, 5).code(2, 2);
    Bytes output = inflateAll(stream.bytes());
    EXPECT_EQ(std::string(output.begin(), output.end()), "aaaa");
}

// Each case breaks off or goes wrong at one chosen point, and the full message is compared, so a
// refusal by a different check fails the test.
TEST(Inflater, RejectsMalformedStreams) {
    const std::string prefix = "deflate : ";
    struct Case {
        const char* name;
        BitStream stream;
        std::string message;
    };
    std::vector<Case> cases;
    // The complement of 3 is 0xFFFC, so this value is wrong in its lowest bit only.
    cases.push_back({"badComplement", BitStream().bits(1, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFD, 16),
                     prefix + "Missmatching length and length complement in no compression block. "});
    cases.push_back({"reservedType", BitStream().bits(1, 1).bits(3, 2), prefix + "Reserved block type detected. "});
    // The copy asks for distance 1 while the output is still empty.
    cases.push_back({"beforeStart", BitStream().bits(1, 1).bits(1, 2).fixed(257).code(0, 5),
                     prefix + "Back reference refer beyond beginning of buffer. "});
    // One byte has been written and distance code 1 means distance 2, just one byte too far.
    cases.push_back({"oneBeforeStart", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(1, 5),
                     prefix + "Back reference refer beyond beginning of buffer. "});
    // The fixed code assigns bit patterns to 286 and 287 although neither stands for a length, so
    // they decode as symbols and must be refused afterwards.
    cases.push_back({"symbol286", BitStream().bits(1, 1).bits(1, 2).fixed(286),
                     prefix + "Invalid code word in literal/length code. "});
    cases.push_back({"symbol287", BitStream().bits(1, 1).bits(1, 2).fixed(287),
                     prefix + "Invalid code word in literal/length code. "});
    // Five bits can express 30 and 31, but distance codes end at 29.
    cases.push_back({"distance30", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(30, 5),
                     prefix + "Invalid code word in distance code. "});
    cases.push_back({"distance31", BitStream().bits(1, 1).bits(1, 2).fixed('a').fixed(257).code(31, 5),
                     prefix + "Invalid code word in distance code. "});
    {
        // A literal/length code holding end of block alone ("0"), so "1" is unused.
        std::vector<Step> steps(256, Step{0});
        // After 256 zeros this gives symbol 256 length 1; the next step is the single distance
        // length, 0.
        steps.push_back({1});
        steps.push_back({0});
        cases.push_back({"unusedLiteralCode", dynamicBlock(257, 1, lengthsFor({{0, 1}, {1, 1}}), steps).code(1, 1),
                         prefix + "Invalid code word in literal/length code. "});
    }
    // Only symbol 0 has a code, the bit 0, so the first code length read, a 1, matches nothing.
    cases.push_back({"unusedCodeLengthCode", dynamicBlock(257, 1, lengthsFor({{0, 1}}), {}).code(1, 1),
                     prefix + "Invalid code word in code length code. "});
    // Two runs of 138 zeros make 276 lengths where the header announces 257 + 1 = 258.
    cases.push_back({"tooManyLengths", dynamicBlock(257, 1, lengthsFor({{0, 1}, {18, 1}}), {{18, 127}, {18, 127}}),
                     prefix + "Invalid number of code length symbols unpacked. "});
    // Three codes of one bit cannot exist, so the block fails before a single code length is
    // decoded.
    cases.push_back({"overSubscribed", dynamicBlock(257, 1, lengthsFor({{0, 1}, {1, 1}, {2, 1}}), {}),
                     prefix + "Over-subscribed code lengths. "});
    {
        // Distance lengths 1 and 0: distance code "1" is unused.
        BitStream stream = dynamicBlock(258, 2, lengthsFor({{0, 2}, {1, 2}, {2, 2}, {18, 2}}),
                                        {{18, 86}, {1}, {18, 127}, {18, 9}, {2}, {2}, {1}, {0}});
        // A literal and a length 3 decode normally; the bit 1 that follows is the unused distance
        // code.
        stream.code(0, 1).code(3, 2).code(1, 1);
        cases.push_back({"unusedDistanceCode", stream, prefix + "Invalid code word in distance code. "});
    }
    // There is no end of block symbol, so decoding continues until the input runs out. The
    // expected text of this case and the next has no prefix.
    cases.push_back({"truncated", BitStream().bits(1, 1).bits(1, 2).fixed('a'), "Attempted to read over end of buffer. "});
    // The header promises three bytes and only one follows.
    cases.push_back({"storedTruncated", BitStream().bits(1, 1).bits(0, 2).bits(0, 5).bits(3, 16).bits(0xFFFC, 16).bits('x', 8),
                     "Attempted to read over end of buffer. "});
    for (const Case& c : cases) {
        EXPECT_EQ(inflateError(c.stream.bytes()), c.message) << c.name;
    }
}

TEST(Inflater, StopsOncePastTheLimit) {
    Bytes data = prose(200000);
    Bytes compressed = zlibDeflate(data, 9, Z_DEFAULT_STRATEGY);
    BorrowConstBuffer source(compressed.data(), uint32_t(compressed.size()));
    Migration::Inflater inflater;

    ConstBufferStream exact(source);
    IncrementalBuffer whole;
    // A limit equal to the output size is not exceeded, so the result is still true.
    EXPECT_TRUE(inflater.inflate(exact, whole, uint32_t(data.size())));
    EXPECT_EQ(whole.size(), data.size());

    // The first run has used up its stream, so the limited run gets a new one over the same bytes.
    // The inflater itself is reused.
    ConstBufferStream limited(source);
    IncrementalBuffer part;
    EXPECT_FALSE(inflater.inflate(limited, part, 1000));
    EXPECT_GT(part.size(), 1000u);
    // The longest match is 258 bytes, so the output may pass the limit by at most one such copy:
    // 1001 to 1258 bytes here.
    EXPECT_LE(part.size(), 1000u + 258u);
    // The inflater must also stop reading early, not merely stop storing output.
    EXPECT_LT(limited.tell(), compressed.size());
}

TEST(DeflateStored, SplitsIntoBlocksOfAtMost65535Bytes) {
    struct Case {
        size_t size;
        std::vector<std::pair<uint32_t, bool>> blocks; // length, final
    };
    // Empty input still needs one final block of length 0, and 65536 bytes spill a single byte
    // into a second block.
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
        Migration::deflateStored(BorrowConstBuffer(input.data(), uint32_t(input.size())), stream);
        const uint8_t* bytes = written.constData();
        size_t offset = 0;
        for (auto [length, final] : c.blocks) {
            // Each block has a five-byte header: one byte with the final flag, two for the length
            // and two for its complement. The check stops the test before the reads below could
            // leave the buffer.
            ASSERT_LE(offset + 5 + length, written.size()) << c.size;
            // Type 0 and the padding are zero bits, so the first byte is exactly the final flag.
            EXPECT_EQ(bytes[offset], final ? 1 : 0) << c.size;
            EXPECT_EQ(bytes[offset + 1] | bytes[offset + 2] << 8, int(length)) << c.size;
            // The complement is cut to 16 bits: length 4465 (0x1171) is stored as 0xEE8E, low byte
            // first.
            EXPECT_EQ(bytes[offset + 3] | bytes[offset + 4] << 8, int(~length & 0xFFFF)) << c.size;
            offset += 5 + length;
        }
        // Nothing may follow the last expected block.
        EXPECT_EQ(offset, written.size()) << c.size;
        EXPECT_EQ(inflateAll(Bytes(bytes, bytes + written.size())), input) << c.size;

        // zlib agrees that these are valid stored blocks.
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        // The spare byte keeps the output buffer from being empty in the zero-length case, where
        // zlib could not run with a null output pointer.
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

TEST(Inflater, CorruptedStreamsEndInFrameworkExceptions) {
    // Damaged dynamic, fixed and stored streams must either decode or fail
    // with a framework exception; the sanitizer build catches stray accesses.
    const std::vector<Bytes> streams = {zlibDeflate(prose(3000), 9, Z_DEFAULT_STRATEGY),
                                        zlibDeflate(prose(2000), 6, Z_FIXED), zlibDeflate(noise(300, 2), 0, Z_DEFAULT_STRATEGY)};
    // A fixed seed makes the same damage on each run, so a failing round can be reproduced.
    uint32_t seed = 1;
    std::set<std::string> messages;
    for (const Bytes& original : streams) {
        for (int round = 0; round < 1500; ++round) {
            Bytes damaged = original;
            // One to three flips, depending on the round.
            for (int flips = 0; flips < 1 + round % 3; ++flips) {
                seed = seed * 1664525u + 1013904223u;
                // The byte position comes from the state above its low eight bits and the bit
                // number, 0 to 7, from the top three.
                damaged[(seed >> 8) % damaged.size()] ^= uint8_t(1u << (seed >> 29));
            }
            BorrowConstBuffer source(damaged.data(), uint32_t(damaged.size()));
            ConstBufferStream stream(source);
            IncrementalBuffer output;
            Migration::Inflater inflater;
            try {
                // The 1 MiB limit bounds the work when damage produces long copies. The result is
                // ignored, because both a finished and a stopped decode are acceptable.
                inflater.inflate(stream, output, 1 << 20);
            } catch (const Exception& e) {
                messages.insert(e.message());
            } catch (...) {
                // Records the failure and lets the remaining rounds run.
                ADD_FAILURE() << "foreign exception in round " << round;
            }
        }
    }
    // The damage reached the distinct checks, not one early refusal.
    EXPECT_GE(messages.size(), 6u);
}
