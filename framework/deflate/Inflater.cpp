/*
 * Decodes a DEFLATE stream block by block. A loop reads each block header, copies stored bytes
 * straight to the output or chooses a set of codes, and passes coded blocks to inflateBlock, which
 * alternates the packed fast loop with one general step. Both public overloads wrap their
 * destination in an Output and share that loop. The fixed tables are built once in the
 * constructor, while the dynamic ones and the lists of lengths are members overwritten by each
 * dynamic block, so one object cannot decode two streams at the same time.
 */
#include "framework/deflate/Inflater.h"

#include "framework/deflate/CodeLengths.h"
#include "framework/deflate/Failure.h"
#include "framework/deflate/FastLoop.h"
#include "framework/deflate/Format.h"
#include "framework/deflate/LocalBits.h"

#include <algorithm>

namespace ZARV::Deflate {

namespace {

// Codes must fill their space, except that a table may hold no code or one
// code of one bit when `loneCode` allows it.
void buildTable(PrefixTable& table, const PrefixCode& code, bool loneCode)
{
    const PrefixCode::Fill fill = code.fill();
    // build also refuses lengths above the table's own maximum, which fill alone accepts up to 32.
    if (fill == PrefixCode::Fill::OverSubscribed || !table.build(code)) {
        fail("Over-subscribed code lengths. ");
    }
    if (fill == PrefixCode::Fill::Incomplete) {
        // An empty table and a single one-bit code, which takes half the space, both count as
        // Incomplete, so they must be told apart from real gaps such as lengths 1 and 3, which
        // take 5/8.
        const std::uint32_t used = code.used();
        const bool lone =
            used == 0 || (used == 1 && std::any_of(code.entries.begin(), code.entries.end(),
                                                   [](const PrefixCode::Entry& e) { return e.length == 1; }));
        if (!loneCode || !lone) {
            fail("Incomplete code lengths. ");
        }
    }
}

} // namespace

void Inflater::Tables::pack(const PrefixCode& literalCode, const PrefixCode& distanceCode)
{
    // The flag says where the bases apply: with true they start at FIRST_LENGTH_SYMBOL and lower
    // symbols are packed as literals or end of block, with false they start at symbol 0. The codes
    // must be assigned by now, since they index the packed words.
    packedLiterals.build(literalCode, packedLiteralBits, true, LENGTHS.data(), LENGTHS.size());
    packedDistances.build(distanceCode, packedDistanceBits, false, DISTANCES.data(), DISTANCES.size());
}

// Code lengths of the code length code have 3 bits, so none exceeds 7 and a 7-bit root holds them
// all. Fixed codes have at most 9 and 5 bits and fit their roots as well. Dynamic codes can be
// longer than their roots and then take the slow walk.
Inflater::Inflater() : codeLengthTable(7), fixed(9, 5, 9, 5), dynamic(8, 6, FastLoop::LITERAL_ROOT_BITS, 8)
{
    PrefixCode fixedCode(LITERAL_SYMBOLS);
    for (std::uint32_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
        fixedCode.entries[symbol].length = fixedLiteralLength(symbol);
    }
    fixedCode.assignCodes();
    fixed.literals.build(fixedCode);
    // The fixed distance codes are the 5-bit numbers, first bit most
    // significant: a Huffman code of 32 equal lengths.
    PrefixCode distances(DISTANCE_SYMBOLS);
    for (PrefixCode::Entry& entry : distances.entries) {
        entry.length = FIXED_DISTANCE_LENGTH;
    }
    distances.assignCodes();
    fixed.distances.build(distances);
    fixed.pack(fixedCode, distances);
}

bool Inflater::inflate(ReadStream& stream, IncrementalBuffer& buffer, std::uint32_t limit)
{
    Output output(buffer);
    return inflate(stream, output, limit);
}

bool Inflater::inflate(ReadStream& stream, InflateSink& sink, std::uint32_t limit)
{
    Output output(window, sink);
    return inflate(stream, output, limit);
}

bool Inflater::inflate(ReadStream& stream, Output& output, std::uint32_t limit)
{
    BitReader bits(stream, piece);
    bool final = false;
    bool complete = true;
    while (!final && complete) {
        // The flag is tested only when the loop comes round, so the final block itself is still
        // decoded.
        final = bits.bit() == 1;
        switch (bits.bits(2)) {
        case 0: {
            bits.align();
            const std::uint32_t length = bits.bits(16);
            const std::uint32_t complement = bits.bits(16);
            // A length of 5 is 0x0005 with the complement 0xFFFA, and their XOR is 0xFFFF.
            if ((length ^ complement) != 0xFFFF) {
                fail("Missmatching length and length complement in no compression block. ");
            }
            // The bytes go directly into reserved room and count as output only after advance. The
            // limit is compared after the copy, which is at most 65535 bytes long.
            bits.copyBytes(output.reserve(length), length);
            output.advance(length);
            break;
        }
        case 1: complete = inflateBlock(bits, output, limit, fixed); break;
        case 2:
            readDynamicTables(bits);
            complete = inflateBlock(bits, output, limit, dynamic);
            break;
        default: fail("Reserved block type detected. ");
        }
        // Needed for every block type: stored blocks make no test of their own, and inflateBlock
        // returns true at an end of block code without one. Output of exactly `limit` bytes still
        // passes.
        complete = complete && output.produced() <= limit;
    }
    output.close();
    bits.finish();
    return complete;
}

// Rebuilds `dynamic` from a block header. The steps follow the order of the stream, because the
// code length table built first decodes the lengths for the other two.
void Inflater::readDynamicTables(BitReader& bits)
{
    // The counts are sent less their minimum, giving 1 to 32 distance codes and 4 to 19 code
    // length codes.
    const std::uint32_t literalCount = bits.bits(5) + MIN_LITERAL_CODES;
    const std::uint32_t distanceCount = bits.bits(5) + 1;
    const std::uint32_t codeLengthCount = bits.bits(4) + 4;
    if (literalCount > LITERAL_CODES || distanceCount > DISTANCE_CODES) {
        fail("Too many length or distance symbols. ");
    }

    // Clearing all the entries matters, since the header may send fewer lengths than there are
    // symbols and the rest must count as unused.
    lengths.entries.assign(CODE_LENGTH_CODES, PrefixCode::Entry());
    for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
        lengths.entries[CODE_LENGTH_ORDER[i]].length = bits.bits(3);
    }
    lengths.assignCodes();
    buildTable(codeLengthTable, lengths, false);

    // The two lists of lengths form one sequence: a repeat may run on from
    // the literal/length lengths into the distance lengths.
    const std::uint32_t total = literalCount + distanceCount;
    sequence.assign(total, 0);
    // The grammar starts without a previous length, so a repeat as the first symbol has nothing to
    // copy and is a fault.
    readCodeLengths(
        sequence.data(), total, total, CodeLengthGrammar{CodeLengthGrammar::NO_PREVIOUS, false},
        [&] {
            bits.refill();
            return codeLengthTable.decode(bits);
        },
        [&](std::uint32_t count) { return bits.bits(count); },
        [](CodeLengthFault fault) {
            fail(fault == CodeLengthFault::RepeatBeforeFirst ? "Repeat of the previous code length before the first. "
                 : fault == CodeLengthFault::InvalidSymbol   ? "Invalid code word in code length code. "
                                                             : "Invalid number of code length symbols unpacked. ");
        });
    lengths.entries.resize(total);
    for (std::uint32_t i = 0; i < total; ++i) {
        lengths.entries[i] = PrefixCode::Entry{sequence[i], 0};
    }

    // With 257 literal and 1 distance lengths, entries 0 to 256 go to the first code and entry 257
    // to the second.
    literalLengths.entries.assign(lengths.entries.begin(), lengths.entries.begin() + literalCount);
    distanceLengths.entries.assign(lengths.entries.begin() + literalCount, lengths.entries.end());
    // Without this code the block could never end.
    if (literalLengths.entries[END_OF_BLOCK].length == 0) {
        fail("Missing end of block code. ");
    }
    literalLengths.assignCodes();
    distanceLengths.assignCodes();
    // A lone literal code can only be the end of block, as the check above demands one. The
    // distance code may also be empty, which suits a block without matches.
    buildTable(dynamic.literals, literalLengths, true);
    buildTable(dynamic.distances, distanceLengths, true);
    // Packing comes after both checks, because the packed build expects codes that are not
    // over-subscribed.
    dynamic.pack(literalLengths, distanceLengths);
}

// Returns true at the end of block and false once the output passes the limit. Reader and output
// are worked on as local copies, so each return must first write both back.
bool Inflater::inflateBlock(BitReader& reader, Output& output, std::uint32_t limit, const Tables& tables)
{
    LocalBits bits(reader);
    Output out = output;
    for (;;) {
        if (!plain) {
            FastLoop::run(bits, out, limit, tables.packedLiterals, tables.packedDistances, tables.distances);
        }
        // One symbol that the loop left, or that lies near the end of the
        // input or the room; one refill covers a length, a distance and
        // their extra bits.
        bits.refill();
        const std::uint32_t symbol = bits.decode(tables.literals);
        if (symbol < END_OF_BLOCK) {
            out.literal(symbol);
        } else if (symbol == END_OF_BLOCK) {
            bits.store();
            output = out;
            return true;
        } else if (symbol > LAST_LENGTH_SYMBOL) {
            // Also an unused code word of an incomplete code.
            fail("Invalid code word in literal/length code. ");
        } else {
            // Symbol 265 has base 11 and one extra bit, giving length 11 or 12. These bits come
            // before the distance code in the stream, and as an argument they are read before
            // match decodes it.
            const Base& length = LENGTHS[symbol - FIRST_LENGTH_SYMBOL];
            bits.match(out, length.value + bits.bits(length.extraBits), tables.distances);
        }
        // Reaching the limit exactly does not stop the loop, since the end of block code may still
        // follow.
        if (out.produced() > limit) {
            bits.store();
            output = out;
            return false;
        }
    }
}

} // namespace ZARV::Deflate
