/*
 * Compresses bytes into a DEFLATE stream. Input gathers in a window of 64 KiB; once that is full
 * and more arrives, the matcher turns it into literals and matches and the window slides down by
 * half. Symbols are recorded and counted rather than written at once, because the choice between
 * stored, fixed and dynamic form needs the counts of the whole block. The chosen form then passes
 * through the bit writer to the stream. Finishing consumes the held-back lookahead, writes the
 * final block, even an empty one, and flushes; until then the tail stays in memory.
 */
#include "framework/deflate/Deflater.h"

#include "framework/deflate/Format.h"
#include "framework/deflate/LimitedCode.h"

#include "framework/stream/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t WINDOW_MASK = WINDOW - 1;
// Two windows: the history and as much again of new data, slid down by one
// window at a time.
constexpr std::uint32_t CAPACITY = 2 * WINDOW;
// A match search needs the longest match and the next hash ahead of it.
constexpr std::uint32_t LOOKAHEAD = MAX_MATCH + MIN_MATCH + 1;
constexpr std::uint32_t HASH_BITS = 15;
constexpr std::uint32_t HASH_SIZE = 1u << HASH_BITS;

// Search effort, balanced as general-purpose compressors do at their default.
constexpr std::uint32_t MAX_CHAIN = 128;
// Past a match this long the chain is searched a quarter as deep ...
constexpr std::uint32_t GOOD_LENGTH = 8;
// ... past this long the next position is not tried for a longer one ...
constexpr std::uint32_t LAZY_LENGTH = 16;
// ... and a match this long ends the search.
constexpr std::uint32_t NICE_LENGTH = 128;
// A three-byte match this far back costs more than its literals.
constexpr std::uint32_t FAR_SHORT_MATCH = 4096;

// Blocks end after this many symbols, so that their codes follow the data.
constexpr std::uint32_t BLOCK_SYMBOLS = 16384;
// A stored block gives its length in 16 bits.
constexpr std::uint32_t STORED_LIMIT = 0xFFFF;
constexpr std::uint32_t BIT_BUFFER = 65536;

// The longest code lengths the block header can describe.
constexpr std::uint32_t CODE_LIMIT = 15;
// The header gives each of these lengths in three bits, so 7 is the largest.
constexpr std::uint32_t CODE_LENGTH_LIMIT = 7;

// Symbols and extra bits of match lengths and distances, with lookups from
// a length - 3 and from a distance - 1 (by itself up to 256, in steps of 128
// beyond, where every distance code starts on such a step).
struct Tables {
    std::uint32_t lengthBase[LENGTHS.size()];
    std::uint32_t lengthExtra[LENGTHS.size()];
    std::uint8_t lengthSymbol[256];
    std::uint32_t distanceBase[DISTANCE_CODES];
    std::uint32_t distanceExtra[DISTANCE_CODES];
    std::uint8_t distanceSymbol[512];
    PrefixCode fixedLiterals{LITERAL_SYMBOLS};
    PrefixCode fixedDistances{DISTANCE_CODES};

    Tables()
    {
        for (std::uint32_t code = 0; code < LENGTHS.size(); ++code) {
            const std::uint32_t base = LENGTHS[code].value - MIN_MATCH;
            const std::uint32_t extra = LENGTHS[code].extraBits;
            lengthBase[code] = base;
            lengthExtra[code] = extra;
            // Ascending order matters: symbol 284 fills 224 to 255, then the last symbol
            // overwrites 255, so that length 258 gets its own symbol without extra bits.
            std::fill(lengthSymbol + base, lengthSymbol + std::min(base + (1u << extra), 256u), std::uint8_t(code));
        }
        for (std::uint32_t code = 0; code < DISTANCE_CODES; ++code) {
            const std::uint32_t base = DISTANCES[code].value - 1u;
            const std::uint32_t extra = DISTANCES[code].extraBits;
            distanceBase[code] = base;
            distanceExtra[code] = extra;
            for (std::uint32_t d = base; d < base + (1u << extra); ++d) {
                // For distance 300, d is 299 and the slot is 256 + 2 = 258. The largest distance,
                // 32768, lands in slot 511, the last one.
                distanceSymbol[d < 256 ? d : 256 + (d >> 7)] = std::uint8_t(code);
            }
        }
        // Symbols 286 and 287 are not written but need lengths too: they take up eight-bit codes,
        // and the nine-bit codes start after those.
        for (std::uint32_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
            fixedLiterals.entries[symbol].length = fixedLiteralLength(symbol);
        }
        fixedLiterals.assignCodes();
        for (PrefixCode::Entry& entry : fixedDistances.entries) {
            entry.length = FIXED_DISTANCE_LENGTH;
        }
        fixedDistances.assignCodes();
    }

    std::uint32_t distanceCode(std::uint32_t distance) const
    {
        std::uint32_t d = distance - 1;
        return distanceSymbol[d < 256 ? d : 256 + (d >> 7)];
    }
};

// Built on the first call and shared read-only by all compressors; the language makes the
// initialisation of a local static thread-safe.
const Tables& tables()
{
    static const Tables instance;
    return instance;
}

// Reads three bytes, so the caller must have that many left. The product's top 15 bits are the
// slot, as they depend on all three bytes.
std::uint32_t hashAt(const std::uint8_t* bytes)
{
    std::uint32_t key = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16;
    return (key * 0x9E3779B1u) >> (32 - HASH_BITS);
}

// Length of the common prefix of `a` and `b`, at most `limit`.
std::uint32_t commonLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit)
{
    std::uint32_t length = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (length + 8 <= limit) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + length, 8);
            std::memcpy(&y, b + length, 8);
            if (x != y) {
                // On little-endian machines the lowest differing bit lies in the first differing
                // byte: an XOR of 0x50000 has 16 trailing zeros, so two more bytes agree.
                return length + std::uint32_t(std::countr_zero(x ^ y)) / 8;
            }
            length += 8;
        }
    }
    // Compares the last bytes short of a word, and everything on machines of other byte order.
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}

// Bits the symbols take under `code`, without their extra bits, which the caller adds.
std::uint64_t codeCost(const PrefixCode& code, const std::uint32_t* frequencies, std::uint32_t count)
{
    std::uint64_t cost = 0;
    for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
        cost += std::uint64_t(frequencies[symbol]) * code.entries[symbol].length;
    }
    return cost;
}

// Index one past the last used symbol, at least `minimum`.
std::uint32_t usedCount(const PrefixCode& code, std::uint32_t minimum)
{
    std::uint32_t count = std::uint32_t(code.entries.size());
    while (count > minimum && code.entries[count - 1].length == 0) {
        --count;
    }
    return count;
}

// The code lengths of a dynamic block, run-length coded in the code-length
// alphabet. Both lists form one sequence, so runs may cross from one into
// the other.
class DynamicHeader {
public:
    DynamicHeader(const PrefixCode& literals, const PrefixCode& distances)
        : literalCount(usedCount(literals, MIN_LITERAL_CODES)), distanceCount(usedCount(distances, 1))
    {
        std::vector<std::uint8_t> lengths;
        for (std::uint32_t i = 0; i < literalCount; ++i) {
            lengths.push_back(std::uint8_t(literals.entries[i].length));
        }
        for (std::uint32_t i = 0; i < distanceCount; ++i) {
            lengths.push_back(std::uint8_t(distances.entries[i].length));
        }
        // Each turn takes one run of equal lengths. Eight fives become a plain 5, symbol 16 for
        // six repeats and another plain 5; 150 zeros become symbol 18 twice, for 138 and 12.
        for (std::size_t i = 0; i < lengths.size();) {
            const std::uint8_t value = lengths[i];
            std::uint32_t run = 1;
            while (i + run < lengths.size() && lengths[i + run] == value) {
                ++run;
            }
            i += run;
            if (value == 0) {
                for (; run >= 11; run -= std::min(run, 138u)) {
                    add(18, std::min(run, 138u) - 11);
                }
                if (run >= 3) {
                    add(17, run - 3);
                    run = 0;
                }
            } else {
                // Symbol 16 repeats the length before it, so the value itself has to come first.
                add(value, 0);
                for (--run; run >= 3; run -= std::min(run, 6u)) {
                    add(16, std::min(run, 6u) - 3);
                }
            }
            for (; run > 0; --run) {
                add(value, 0);
            }
        }
        buildLimitedCode(lengthCode, frequencies, CODE_LENGTH_LIMIT);
        orderCount = CODE_LENGTH_CODES;
        // Trailing unused lengths in the listing order are dropped, but four stay, since the
        // header field holds the count less 4.
        while (orderCount > 4 && lengthCode.entries[CODE_LENGTH_ORDER[orderCount - 1]].length == 0) {
            --orderCount;
        }
    }

    // Must count the same bits that write() puts out, plus the three bits of block type and final
    // flag that endBlock() writes first.
    std::uint64_t cost() const
    {
        std::uint64_t cost = 3 + 5 + 5 + 4 + 3 * orderCount;
        for (const auto& [symbol, extra] : runs) {
            cost += lengthCode.entries[symbol].length + extraBits(symbol);
        }
        return cost;
    }

    void write(BitWriter& bits) const
    {
        bits.bits(literalCount - MIN_LITERAL_CODES, 5);
        bits.bits(distanceCount - 1, 5);
        bits.bits(orderCount - 4, 4);
        for (std::uint32_t i = 0; i < orderCount; ++i) {
            bits.bits(lengthCode.entries[CODE_LENGTH_ORDER[i]].length, 3);
        }
        for (const auto& [symbol, extra] : runs) {
            const PrefixCode::Entry& entry = lengthCode.entries[symbol];
            // Extra bits follow the code, so they sit above it: a run of 20 zeros is symbol 18
            // with extra 9, which under a three-bit code gives 9 << 3 in ten bits.
            bits.bits(entry.code | std::uint32_t(extra) << entry.length, entry.length + extraBits(symbol));
        }
    }

private:
    static std::uint32_t extraBits(std::uint8_t symbol)
    {
        return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
    }

    void add(std::uint8_t symbol, std::uint32_t extra)
    {
        runs.emplace_back(symbol, std::uint8_t(extra));
        ++frequencies[symbol];
    }

    std::uint32_t literalCount;
    std::uint32_t distanceCount;
    std::uint32_t orderCount = CODE_LENGTH_CODES;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> runs;
    std::uint32_t frequencies[CODE_LENGTH_CODES] = {};
    PrefixCode lengthCode{CODE_LENGTH_CODES};
};

} // namespace

BitWriter::BitWriter(WriteStream& stream) : stream(stream) { out.reserve(BIT_BUFFER); }

// Appends the low `count` bytes, at most four, lowest first. A full buffer is handed on at once,
// so it holds less than BIT_BUFFER between calls.
void BitWriter::put(std::uint32_t value, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
    if (out.size() >= BIT_BUFFER) {
        stream.write(out.data(), out.size());
        out.clear();
    }
}

void BitWriter::align()
{
    // Fewer than 32 bits are ever left in the register, so four bytes suffice. Bits above `used`
    // are zero and serve as the padding.
    put(std::uint32_t(pending), (used + 7) / 8);
    pending = 0;
    used = 0;
}

void BitWriter::bytes(const std::uint8_t* source, std::uint32_t count)
{
    // Even on a byte boundary the register may hold up to three whole bytes, which have to go out
    // before the new ones.
    align();
    if (out.size() + count < BIT_BUFFER) {
        out.insert(out.end(), source, source + count);
        return;
    }
    // A large run skips the buffer; what was gathered earlier goes first to keep the order.
    stream.write(out.data(), out.size());
    out.clear();
    stream.write(source, count);
}

void BitWriter::flush()
{
    align();
    stream.write(out.data(), out.size());
    out.clear();
}

void writeStoredBlocks(BitWriter& bits, const std::uint8_t* bytes, std::uint32_t count, bool final)
{
    std::uint32_t offset = 0;
    // Runs at least once, so that a count of zero still yields an empty block that can carry the
    // final flag.
    do {
        const std::uint32_t remaining = count - offset;
        const std::uint32_t piece = std::min(remaining, STORED_LIMIT);
        bits.bits(final && remaining <= STORED_LIMIT ? 1 : 0, 3);
        bits.align();
        // The length and its complement: a piece of 5 bytes gives 0xFFFA0005.
        bits.bits(piece | (~piece & 0xFFFF) << 16, 32);
        bits.bytes(bytes + offset, piece);
        offset += piece;
    } while (offset < count);
}

// The zeroed hash heads mean empty chains. The symbol arrays hold exactly one block.
Deflater::Deflater(WriteStream& stream)
    : bits(stream), window(CAPACITY), head(HASH_SIZE), previous(WINDOW), symbolValues(BLOCK_SYMBOLS),
      symbolDistances(BLOCK_SYMBOLS), literalFrequencies(LITERAL_CODES), distanceFrequencies(DISTANCE_CODES)
{
}

void Deflater::write(const std::uint8_t* bytes, std::uint32_t count)
{
    while (count > 0) {
        // Compression waits until a full window meets further input, so the end of the data is
        // left to finish().
        if (end == CAPACITY) {
            compress(false);
            slide();
        }
        const std::uint32_t piece = std::min(count, CAPACITY - end);
        std::memcpy(window.data() + end, bytes, piece);
        end += piece;
        bytes += piece;
        count -= piece;
    }
}

void Deflater::finish()
{
    compress(true);
    endBlock(true);
    bits.flush();
}

void Deflater::compress(bool flushing)
{
    // Without flushing, the window is full and the last 262 bytes wait for more data, so that no
    // match is cut short at its end: 65536 - 262 = 65274.
    const std::uint32_t stop = flushing ? end : end - LOOKAHEAD;
    while (position < stop) {
        // Every position enters its chain, even if no search follows. Near the end fewer than
        // three bytes remain to hash, and 0 stands for no candidate.
        const std::uint32_t candidate = position + MIN_MATCH <= end ? insert(position) : 0;
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
        if (candidate != 0 && previousLength < LAZY_LENGTH) {
            length = longestMatch(position, candidate, std::max(previousLength, MIN_MATCH - 1), distance);
            if (length == MIN_MATCH && distance > FAR_SHORT_MATCH) {
                length = 0;
            }
        }
        if (previousLength >= MIN_MATCH && length <= previousLength) {
            // The match one byte back is at least as long: take it.
            const std::uint32_t matchEnd = position - 1 + previousLength;
            match(previousLength, previousDistance);
            // Positions inside the match enter the chains too, for later matches. With position
            // 100 and a match of 10 from 99, the end is 109 and 101 to 108 are inserted; 99 and
            // 100 already were.
            for (std::uint32_t next = position + 1; next < matchEnd && next + MIN_MATCH <= end; ++next) {
                insert(next);
            }
            position = matchEnd;
            literalPending = false;
            previousLength = 0;
        } else {
            // The new match is longer, or there was none before, so the previous byte goes out as
            // a literal and the new result waits a step in turn.
            if (literalPending) {
                literal(window[position - 1]);
            }
            literalPending = true;
            previousLength = length;
            previousDistance = distance;
            ++position;
        }
    }
    // Only a literal can still wait here: a match spans at least three bytes, so a later step of
    // the loop has already taken it.
    if (flushing && literalPending) {
        literal(window[position - 1]);
        literalPending = false;
    }
}

void Deflater::slide()
{
    std::memmove(window.data(), window.data() + WINDOW, end - WINDOW);
    end -= WINDOW;
    position -= WINDOW;
    windowStart += WINDOW;
    // Positions move with the data; those that fall to 0 or below end their chain. The slots of
    // `previous` stay right, as a shift by WINDOW leaves the masked index unchanged.
    auto rebase = [](std::uint16_t& entry) { entry = std::uint16_t(entry >= WINDOW ? entry - WINDOW : 0); };
    std::for_each(head.begin(), head.end(), rebase);
    std::for_each(previous.begin(), previous.end(), rebase);
}

// Puts `at` at the head of its chain and returns the former head, or 0. Insert each position once
// only, or its link would point to itself. Positions stay below 65536 and fit 16 bits.
std::uint32_t Deflater::insert(std::uint32_t at)
{
    std::uint16_t& first = head[hashAt(window.data() + at)];
    const std::uint32_t older = first;
    previous[at & WINDOW_MASK] = first;
    first = std::uint16_t(at);
    return older;
}

// Walks the chain from newest to oldest and returns the longest match above `best`, or 0 with
// `distance` untouched. `at` must already be inserted, and `candidate` be what insert() returned
// for it.
std::uint32_t Deflater::longestMatch(std::uint32_t at, std::uint32_t candidate, std::uint32_t best,
                                     std::uint32_t& distance) const
{
    const std::uint32_t available = std::min(MAX_MATCH, end - at);
    if (available <= best) {
        return 0;
    }
    // Position 0 doubles as the end of a chain.
    const std::uint32_t limit = at > WINDOW ? at - WINDOW : 0;
    const std::uint8_t* here = window.data() + at;
    std::uint32_t chain = best >= GOOD_LENGTH ? MAX_CHAIN / 4 : MAX_CHAIN;
    std::uint32_t found = 0;
    while (candidate > limit && chain-- > 0) {
        const std::uint8_t* there = window.data() + candidate;
        // A longer match must also agree at offset `best`, so this rejects most candidates
        // cheaply. The offset stays within the data because the search stops once a match fills
        // `available`.
        if (there[best] == here[best] && there[0] == here[0]) {
            const std::uint32_t length = commonLength(there, here, available);
            if (length > best) {
                // Only a strictly longer match replaces the last, so among equals the nearest
                // wins, whose distance needs no more extra bits.
                best = found = length;
                distance = at - candidate;
                if (length >= NICE_LENGTH || length == available) {
                    break;
                }
            }
        }
        candidate = previous[candidate & WINDOW_MASK];
    }
    return found;
}

void Deflater::literal(std::uint8_t byte)
{
    symbolValues[symbolCount] = byte;
    symbolDistances[symbolCount] = 0;
    ++literalFrequencies[byte];
    ++blockBytes;
    // Ending the block as soon as it is full resets the count, which keeps the next symbol within
    // the arrays.
    if (++symbolCount == BLOCK_SYMBOLS) {
        endBlock(false);
    }
}

void Deflater::match(std::uint32_t length, std::uint32_t distance)
{
    // Length 258 becomes 255 and just fits a byte; a distance of at least 1 tells the entry from a
    // literal.
    symbolValues[symbolCount] = std::uint8_t(length - MIN_MATCH);
    symbolDistances[symbolCount] = std::uint16_t(distance);
    ++literalFrequencies[FIRST_LENGTH_SYMBOL + tables().lengthSymbol[length - MIN_MATCH]];
    ++distanceFrequencies[tables().distanceCode(distance)];
    blockBytes += length;
    if (++symbolCount == BLOCK_SYMBOLS) {
        endBlock(false);
    }
}

// Prices the recorded symbols in all three forms, writes the cheapest and starts a new block. On a
// tie stored comes before fixed and fixed before dynamic.
void Deflater::endBlock(bool final)
{
    const Tables& table = tables();
    // Every block ends with this symbol once, so it counts in the codes and the costs.
    literalFrequencies[END_OF_BLOCK] = 1;
    PrefixCode literals(LITERAL_CODES);
    PrefixCode distances(DISTANCE_CODES);
    buildLimitedCode(literals, literalFrequencies.data(), CODE_LIMIT);
    buildLimitedCode(distances, distanceFrequencies.data(), CODE_LIMIT);
    const DynamicHeader header(literals, distances);

    // Extra bits are the same under fixed and dynamic codes.
    std::uint64_t extra = 0;
    for (std::uint32_t code = 0; code < LENGTHS.size(); ++code) {
        extra += std::uint64_t(literalFrequencies[FIRST_LENGTH_SYMBOL + code]) * table.lengthExtra[code];
    }
    for (std::uint32_t code = 0; code < DISTANCE_CODES; ++code) {
        extra += std::uint64_t(distanceFrequencies[code]) * table.distanceExtra[code];
    }
    const std::uint64_t dynamicCost = header.cost() + extra +
                                      codeCost(literals, literalFrequencies.data(), LITERAL_CODES) +
                                      codeCost(distances, distanceFrequencies.data(), DISTANCE_CODES);
    const std::uint64_t fixedCost = 3 + extra +
                                    codeCost(table.fixedLiterals, literalFrequencies.data(), LITERAL_CODES) +
                                    codeCost(table.fixedDistances, distanceFrequencies.data(), DISTANCE_CODES);
    // The block's bytes can be stored only while the window still holds them.
    const bool storable = blockStart >= windowStart;
    const std::uint64_t pieces =
        std::max<std::uint64_t>(1, (std::uint64_t(blockBytes) + STORED_LIMIT - 1) / STORED_LIMIT);
    // Each piece takes 40 bits of header and padding, except that the first one's padding depends
    // on the current bit position. With 6 bits pending, 100 bytes cost 800 + 40 - 5 + 7 = 842.
    const std::uint64_t storedCost =
        8 * std::uint64_t(blockBytes) + 40 * pieces - 5 + (8 - (bits.partialBits() + 3) % 8) % 8;

    if (storable && storedCost <= std::min(fixedCost, dynamicCost)) {
        writeStoredBlocks(bits, window.data() + (blockStart - windowStart), blockBytes, final);
    } else if (fixedCost <= dynamicCost) {
        // The final flag is the lowest bit, with the block type in the two above: 1 for fixed, 2
        // for dynamic.
        bits.bits((final ? 1 : 0) | 1 << 1, 3);
        writeSymbols(table.fixedLiterals, table.fixedDistances);
    } else {
        bits.bits((final ? 1 : 0) | 2 << 1, 3);
        header.write(bits);
        writeSymbols(literals, distances);
    }

    std::fill(literalFrequencies.begin(), literalFrequencies.end(), 0);
    std::fill(distanceFrequencies.begin(), distanceFrequencies.end(), 0);
    symbolCount = 0;
    blockStart += blockBytes;
    blockBytes = 0;
}

// Replays the block with the given codes, which must have a code for each symbol counted in it.
void Deflater::writeSymbols(const PrefixCode& literals, const PrefixCode& distances)
{
    const Tables& table = tables();
    for (std::uint32_t i = 0; i < symbolCount; ++i) {
        const std::uint32_t value = symbolValues[i];
        const std::uint32_t distance = symbolDistances[i];
        if (distance == 0) {
            const PrefixCode::Entry& entry = literals.entries[value];
            bits.bits(entry.code, entry.length);
            continue;
        }
        const std::uint32_t lengthCode = table.lengthSymbol[value];
        const PrefixCode::Entry& length = literals.entries[FIRST_LENGTH_SYMBOL + lengthCode];
        // Length 20 is stored as 17; its symbol starts at 16 and has two extra bits, which hold 1.
        bits.bits(length.code | (value - table.lengthBase[lengthCode]) << length.length,
                  length.length + table.lengthExtra[lengthCode]);
        const std::uint32_t distanceCode = table.distanceCode(distance);
        const PrefixCode::Entry& far = distances.entries[distanceCode];
        // Distance 300 has base 256, so 43 goes into seven extra bits. At most 15 + 13 = 28 bits
        // are written, within the writer's limit of 32.
        bits.bits(far.code | (distance - 1 - table.distanceBase[distanceCode]) << far.length,
                  far.length + table.distanceExtra[distanceCode]);
    }
    const PrefixCode::Entry& stop = literals.entries[END_OF_BLOCK];
    bits.bits(stop.code, stop.length);
}

} // namespace ZARV::Deflate
