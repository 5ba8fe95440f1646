// The code length sequences of DEFLATE and WebP lossless, which differ
// only in what a repeat of the previous length repeats.
#include "framework/deflate/CodeLengths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ZARV::Deflate;

namespace {

const CodeLengthGrammar deflateGrammar{CodeLengthGrammar::NO_PREVIOUS, false};
const CodeLengthGrammar webpGrammar{8, true};

struct Outcome {
    std::vector<std::uint8_t> lengths;
    std::optional<CodeLengthFault> fault;
    bool operator==(const Outcome&) const = default;
};

// Reads `wanted` lengths from code length symbols and the values of their
// extra bits, given in turn.
Outcome read(const CodeLengthGrammar& grammar, std::uint32_t wanted, std::uint32_t symbols,
             const std::vector<std::uint32_t>& given)
{
    Outcome outcome{std::vector<std::uint8_t>(wanted, 0), std::nullopt};
    std::size_t next = 0;
    const auto take = [&] { return next < given.size() ? given[next++] : 0xFFu; };
    try {
        readCodeLengths(
            outcome.lengths.data(), wanted, symbols, grammar, take, [&](std::uint32_t) { return take(); },
            [](CodeLengthFault fault) -> void { throw fault; });
    } catch (CodeLengthFault fault) {
        outcome.fault = fault;
    }
    return outcome;
}

} // namespace

TEST(CodeLengths, ReadsBothGrammars)
{
    using Lengths = std::vector<std::uint8_t>;
    struct Case {
        const char* name;
        const CodeLengthGrammar& grammar;
        std::uint32_t wanted;
        std::uint32_t symbols;
        std::vector<std::uint32_t> given;
        Outcome expected;
    };
    const std::uint32_t all = 0xFFFFFFFF;
    const std::vector<Case> cases = {
        {"lengths", deflateGrammar, 3, all, {5, 0, 15}, {Lengths{5, 0, 15}, std::nullopt}},
        // 16 with 2 extra bits repeats 3 to 6 times, 17 gives 3 to 10 zeros, 18 11 to 138.
        {"repeats",
         deflateGrammar,
         11,
         all,
         {4, 16, 0, 17, 1, 16, 0},
         {Lengths{4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0}, std::nullopt}},
        {"longestRun", deflateGrammar, 138, all, {18, 127}, {Lengths(138, 0), std::nullopt}},
        // DEFLATE repeats the last length, even 0, and none before the first.
        {"deflateRepeatsZero", deflateGrammar, 7, all, {7, 17, 0, 16, 0}, {Lengths{7, 0, 0, 0, 0, 0, 0}, std::nullopt}},
        {"deflateRepeatFirst", deflateGrammar, 3, all, {16, 0}, {Lengths{0, 0, 0}, CodeLengthFault::RepeatBeforeFirst}},
        // WebP repeats the last length other than 0, 8 before any.
        {"webpSkipsZeros", webpGrammar, 7, all, {7, 17, 0, 16, 0}, {Lengths{7, 0, 0, 0, 7, 7, 7}, std::nullopt}},
        {"webpRepeatFirst", webpGrammar, 3, all, {16, 0}, {Lengths{8, 8, 8}, std::nullopt}},
        // WebP may stop after a number of symbols, the rest left as they are.
        {"webpFewerSymbols", webpGrammar, 6, 2, {3, 17, 0, 9}, {Lengths{3, 0, 0, 0, 0, 0}, std::nullopt}},
        {"beyondTheEnd", deflateGrammar, 4, all, {2, 17, 1}, {Lengths{2, 0, 0, 0}, CodeLengthFault::BeyondTheEnd}},
        {"invalidSymbol", deflateGrammar, 4, all, {1, 19}, {Lengths{1, 0, 0, 0}, CodeLengthFault::InvalidSymbol}},
    };
    for (const Case& c : cases) {
        const Outcome outcome = read(c.grammar, c.wanted, c.symbols, c.given);
        EXPECT_EQ(outcome.fault, c.expected.fault) << c.name;
        if (!c.expected.fault) {
            EXPECT_EQ(outcome.lengths, c.expected.lengths) << c.name;
        }
    }
}
