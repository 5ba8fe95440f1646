#include "framework/deflate/Inflater.h"

#include "framework/core/CodecFailure.h"
#include "framework/deflate/Format.h"

#include "framework/core/Exception.h"
#include "framework/stream/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t LAST_LENGTH_SYMBOL = 285;
constexpr std::uint32_t LAST_DISTANCE_SYMBOL = 29;
constexpr std::uint32_t LITERAL_SYMBOLS = 288;
constexpr std::uint32_t DISTANCE_SYMBOLS = 32;
constexpr std::uint32_t LARGEST_BUFFER = 0xFFFFFFFF;
// Whole-word match copies may write this far past the match.
constexpr std::uint32_t SLACK = 8;
constexpr std::uint32_t PIECE_SIZE = 1 << 16;
// The farthest a distance reaches, and what a window slides by at least:
// more than a stored block's bytes.
constexpr std::uint32_t WINDOW = 1 << 15;
constexpr std::uint32_t SLIDE = 1 << 17;
constexpr std::uint32_t LITERAL_ROOT_BITS = 11;
// Literal entries decoded from one refill of at least 56 bits: each takes
// at most LITERAL_ROOT_BITS.
constexpr std::uint32_t LITERAL_RUN = 56 / LITERAL_ROOT_BITS;

using Base = PackedTable::Base;
// The longest match, which the decoding loop needs room for at every symbol.
constexpr std::uint32_t MAX_MATCH = 258;

// Lengths of the symbols 257 to 285 and distances of the symbols 0 to 29:
// the base doubles every four (every two) symbols, as does the span of the
// extra bits; length 258 has a symbol of its own.
constexpr auto LENGTHS = [] {
    std::array<Base, LAST_LENGTH_SYMBOL - END_OF_BLOCK> table{};
    std::uint32_t value = 3;
    for (std::uint32_t i = 0; i + 1 < table.size(); ++i) {
        const std::uint32_t extra = i < 8 ? 0 : i / 4 - 1;
        table[i] = Base{std::uint16_t(value), std::uint8_t(extra)};
        value += 1u << extra;
    }
    table.back() = Base{258, 0};
    return table;
}();

constexpr auto DISTANCES = [] {
    std::array<Base, LAST_DISTANCE_SYMBOL + 1> table{};
    std::uint32_t value = 1;
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        const std::uint32_t extra = i < 4 ? 0 : i / 2 - 1;
        table[i] = Base{std::uint16_t(value), std::uint8_t(extra)};
        value += 1u << extra;
    }
    return table;
}();

constexpr CodecFailure fail{"deflate"};

// Codes must fill their space, except that a table may hold no code or one
// code of one bit when `loneCode` allows it.
void buildTable(PrefixTable& table, const PrefixCode& code, bool loneCode)
{
    const PrefixCode::Fill fill = code.fill();
    if (fill == PrefixCode::Fill::OverSubscribed || !table.build(code)) {
        fail("Over-subscribed code lengths. ");
    }
    if (fill == PrefixCode::Fill::Incomplete) {
        const std::uint32_t used = code.used();
        const bool lone =
            used == 0 || (used == 1 && std::any_of(code.entries.begin(), code.entries.end(),
                                                   [](const PrefixCode::Entry& e) { return e.length == 1; }));
        if (!loneCode || !lone) {
            fail("Incomplete code lengths. ");
        }
    }
}

// Copies a match of `length` bytes from `distance` bytes back, repeating
// the bytes as a byte-by-byte copy would, in whole words that may write up
// to SLACK bytes past the match.
inline void copyMatch(std::uint8_t* target, std::uint32_t distance, std::uint32_t length)
{
    const std::uint8_t* source = target - distance;
    std::uint32_t done = 0;
    if (distance == 1) {
        const std::uint64_t word = source[0] * 0x0101010101010101ull;
        for (; done < length; done += 8) {
            std::memcpy(target + done, &word, 8);
        }
        return;
    }
    if (distance < 8) {
        // A repeat of a shorter period is also one of the first multiple of
        // it that fills a word; the bytes before that lie behind first.
        constexpr std::uint8_t WHOLE_PERIOD[8] = {0, 0, 8, 9, 8, 10, 12, 14};
        const std::uint32_t period = WHOLE_PERIOD[distance];
        for (; done < period - distance && done < length; ++done) {
            target[done] = source[done];
        }
        source = target - period;
    }
    // Each word read lies wholly before the word written.
    for (; done < length; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, source + done, 8);
        std::memcpy(target + done, &word, 8);
    }
}

} // namespace

// Bytes written so far and the room reserved for more; the buffer's size is
// set to what was written once decoding stops. The decoding loop works on a
// copy in locals, for the reason given with LocalBits.
class Inflater::Output {
public:
    explicit Output(IncrementalBuffer& buffer)
        : buffer(&buffer), start(buffer.size()), size(start), room(start), base(buffer.data())
    {
    }

    // A window of the last WINDOW bytes at least, handed to `sink` as it
    // slides on.
    Output(IncrementalBuffer& window, InflateSink& sink) : Output(window)
    {
        window.setSize(WINDOW + SLIDE + SLACK);
        start = size = 0;
        room = window.size();
        base = window.data();
        this->sink = &sink;
    }

    std::uint64_t produced() const { return size - start + dropped; }

    // Room for `count` more bytes. A buffer that must grow for them gets the
    // slack for word-wise copies too; one reserved for the whole output does
    // not, as that would double its capacity at the last bytes.
    std::uint8_t* reserve(std::uint32_t count)
    {
        if (std::uint64_t(size) + count > LARGEST_BUFFER) {
            fail("Inflated data exceeds the largest buffer. ");
        }
        if (std::uint64_t(size) + count > room && sink != nullptr) {
            slide();
        }
        if (std::uint64_t(size) + count > room) {
            room = grow(*buffer,
                        std::uint32_t(std::min<std::uint64_t>(LARGEST_BUFFER, std::uint64_t(size) + count + SLACK)));
            base = buffer->data();
        }
        return base + size;
    }

    void literal(std::uint32_t byte)
    {
        *reserve(1) = std::uint8_t(byte);
        ++size;
    }
    void advance(std::uint32_t count) { size += count; }

    void copy(std::uint32_t distance, std::uint32_t length)
    {
        if (distance > size - start) {
            fail("Back reference refer beyond beginning of buffer. ");
        }
        std::uint8_t* target = reserve(length);
        const std::uint8_t* source = target - distance;
        if (std::uint64_t(size) + length + SLACK <= room) {
            copyMatch(target, distance, length);
        } else if (distance == 1) {
            std::memset(target, source[0], length);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) {
                target[i] = source[i];
            }
        }
        size += length;
    }

    void close()
    {
        if (sink != nullptr) {
            sink->take(base + delivered, size - delivered);
            delivered = size;
        } else {
            buffer->resize(size);
        }
    }

    // Where the decoding loop may write: the next byte, the first byte of
    // this output, and the last place at which a longest match and its
    // slack still fit within the room and the limit (null when none does).
    struct Span {
        std::uint8_t* next;
        const std::uint8_t* first;
        const std::uint8_t* last;
    };
    Span span(std::uint32_t limit) const
    {
        // Bytes slid out count towards the limit; the output never passed it.
        const std::uint64_t end =
            std::min<std::uint64_t>(room - std::min(room, SLACK), std::uint64_t(start) + limit - dropped);
        const bool fits = end >= std::uint64_t(size) + MAX_MATCH;
        return Span{base + size, base + start, fits ? base + (end - MAX_MATCH) : nullptr};
    }
    void moveTo(const std::uint8_t* next) { size = std::uint32_t(next - base); }

private:
    // Hands on the bytes not yet given and keeps the last WINDOW, which
    // hold every byte a distance reaches: the bytes slid out need no
    // counting for the distance checks.
    void slide()
    {
        sink->take(base + delivered, size - delivered);
        const std::uint32_t kept = std::min(size, WINDOW);
        std::memmove(base, base + size - kept, kept);
        dropped += size - kept;
        size = delivered = kept;
    }

    // Sizes the buffer to at least `least` bytes, all its capacity, and
    // returns that size.
    [[gnu::noinline]] static std::uint32_t grow(IncrementalBuffer& buffer, std::uint32_t least)
    {
        buffer.resize(std::max(buffer.capacity(), least));
        return buffer.size();
    }

    IncrementalBuffer* buffer;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t room;
    std::uint8_t* base;
    InflateSink* sink = nullptr;
    std::uint32_t delivered = 0;
    std::uint64_t dropped = 0;
};

// The reader's state in locals for the decoding loop. Every byte written to
// the output might, for the compiler, be one of the reader's own, so state
// kept there would be stored and loaded again for each byte; locals whose
// address never escapes stay in registers. The state goes back to the
// reader around every call that may read further.
class LocalBits {
public:
    explicit LocalBits(BitReader& reader) : reader(reader) { load(); }

    void refill()
    {
        if (end - next >= 8) {
            BitReader::refillWord(hold, count, next);
        } else {
            store();
            reader.refill();
            load();
        }
    }

    std::uint32_t bits(std::uint32_t wanted)
    {
        if (count < wanted) {
            store();
            const std::uint32_t value = reader.bits(wanted);
            load();
            return value;
        }
        return take(wanted);
    }

    std::uint32_t decode(const PrefixTable& table)
    {
        const PrefixTable::Entry entry = table.lookup(hold);
        if (entry.length != 0 && entry.length <= count) {
            hold >>= entry.length;
            count -= entry.length;
            return entry.symbol;
        }
        store();
        const std::uint32_t symbol = table.decodeSlowly(reader);
        load();
        return symbol;
    }

    // The distance of a match and its copy, after its length.
    void match(Inflater::Output& out, std::uint32_t length, const PrefixTable& distances)
    {
        const std::uint32_t code = decode(distances);
        if (code > LAST_DISTANCE_SYMBOL) {
            fail("Invalid code word in distance code. ");
        }
        const Base& distance = DISTANCES[code];
        out.copy(distance.value + bits(distance.extraBits), length);
    }

    // Decodes symbols while eight input bytes and the room for a longest
    // match remain, so that no symbol checks either alone. Stops before a
    // symbol whose entry is SLOW or END, leaving it to the general step;
    // a distance that is SLOW takes the general walk here.
    void decodeFast(Inflater::Output& output, std::uint32_t limit, const PackedTable& literalTable,
                    const PackedTable& distanceTable, const PrefixTable& slowDistances)
    {
        Inflater::Output::Span span = output.span(limit);
        if (span.last == nullptr) {
            return;
        }
        // All in locals, which the bytes written cannot alias.
        const PackedTable::View literals = literalTable.view();
        const PackedTable::View distances = distanceTable.view();
        std::uint64_t bits = hold;
        std::uint32_t available = count;
        const std::uint8_t* in = next;
        const std::uint8_t* inEnd = end;
        std::uint8_t* out = span.next;
        auto take = [&](std::uint32_t wanted) {
            const std::uint32_t value = std::uint32_t(bits & ((std::uint64_t(1) << wanted) - 1));
            bits >>= wanted;
            available -= wanted;
            return value;
        };
        while (inEnd - in >= 8 && out <= span.last) {
            // Bits above `available` are those of the next bytes, so that
            // adding them again changes nothing.
            bits |= BitReader::word(in) << available;
            in += (63 - available) >> 3;
            available |= 56;
            std::uint32_t entry = literals.lookup(bits);
            if (entry & PackedTable::LITERAL) {
                // Up to LITERAL_RUN entries of literals per refill; an entry
                // of another kind is looked up again after the next refill.
                for (std::uint32_t run = 0; run < LITERAL_RUN && (entry & PackedTable::LITERAL); ++run) {
                    const std::uint16_t pair = std::uint16_t(PackedTable::base(entry));
                    std::memcpy(out, &pair, 2);
                    out += PackedTable::extraBits(entry);
                    take(PackedTable::codeBits(entry));
                    entry = literals.lookup(bits);
                }
                continue;
            }
            if (entry & (PackedTable::END | PackedTable::SLOW)) {
                break;
            }
            take(PackedTable::codeBits(entry));
            const std::uint32_t length = PackedTable::base(entry) + take(PackedTable::extraBits(entry));
            entry = distances.lookup(bits);
            if (entry & PackedTable::SLOW) {
                hold = bits & ((std::uint64_t(1) << available) - 1);
                count = available;
                next = in;
                output.moveTo(out);
                match(output, length, slowDistances);
                span = output.span(limit);
                if (span.last == nullptr) {
                    return;
                }
                bits = hold;
                available = count;
                in = next;
                inEnd = end;
                out = span.next;
                continue;
            }
            take(PackedTable::codeBits(entry));
            const std::uint32_t distance = PackedTable::base(entry) + take(PackedTable::extraBits(entry));
            if (distance > std::uint64_t(out - span.first)) {
                fail("Back reference refer beyond beginning of buffer. ");
            }
            copyMatch(out, distance, length);
            out += length;
        }
        hold = bits & ((std::uint64_t(1) << available) - 1);
        count = available;
        next = in;
        output.moveTo(out);
    }

    void store()
    {
        reader.hold = hold;
        reader.count = count;
        reader.next = next;
    }

private:
    // The next `wanted` bits, which are there.
    std::uint32_t take(std::uint32_t wanted)
    {
        const std::uint32_t value = std::uint32_t(hold & ((std::uint64_t(1) << wanted) - 1));
        hold >>= wanted;
        count -= wanted;
        return value;
    }

    void load()
    {
        hold = reader.hold;
        count = reader.count;
        next = reader.next;
        end = reader.end;
    }

    BitReader& reader;
    std::uint64_t hold;
    std::uint32_t count;
    const std::uint8_t* next;
    const std::uint8_t* end;
};

BitReader::BitReader(ReadStream& stream, IncrementalBuffer& piece)
    : stream(stream), random(dynamic_cast<RandomReadStream*>(&stream)), piece(piece)
{
    if (random) {
        const std::uint64_t position = random->tell();
        const std::uint64_t size = random->size();
        remaining = size > position ? size - position : 0;
    }
}

bool BitReader::nextPiece()
{
    if (remaining == 0) {
        return false;
    }
    const std::uint32_t size = std::uint32_t(std::min<std::uint64_t>(remaining, PIECE_SIZE));
    piece.setSize(size);
    stream.read(piece.data(), size);
    remaining -= size;
    next = piece.constData();
    end = next + size;
    return true;
}

void BitReader::pullByte()
{
    std::uint8_t byte = 0;
    if (next == end && !nextPiece()) {
        // Past the end this fails as the stream does.
        stream.read(&byte, 1);
    } else {
        byte = *next++;
    }
    hold |= std::uint64_t(byte) << count;
    count += 8;
}

void BitReader::refillSlowly()
{
    while (count <= 56 && (next != end || nextPiece())) {
        hold |= std::uint64_t(*next++) << count;
        count += 8;
    }
}

void BitReader::copyBytes(std::uint8_t* target, std::uint32_t length)
{
    for (; length > 0 && count > 0; --length) {
        *target++ = std::uint8_t(hold);
        drop(8);
    }
    while (length > 0) {
        if (next == end && !nextPiece()) {
            stream.read(target, length);
            return;
        }
        const std::uint32_t taken = std::uint32_t(std::min<std::uint64_t>(length, std::uint64_t(end - next)));
        std::memcpy(target, next, taken);
        next += taken;
        target += taken;
        length -= taken;
    }
}

void BitReader::finish()
{
    if (random) {
        random->seek(random->tell() - std::uint64_t(end - next) - count / 8);
    }
}

void Inflater::Tables::pack(const PrefixCode& literalCode, const PrefixCode& distanceCode)
{
    packedLiterals.build(literalCode, packedLiteralBits, true, LENGTHS.data(), LENGTHS.size());
    packedDistances.build(distanceCode, packedDistanceBits, false, DISTANCES.data(), DISTANCES.size());
}

Inflater::Inflater() : codeLengthTable(7), fixed(9, 5, 9, 5), dynamic(8, 6, LITERAL_ROOT_BITS, 8)
{
    PrefixCode fixedCode(LITERAL_SYMBOLS);
    for (std::uint32_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
        fixedCode.entries[symbol].length = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    fixedCode.assignCodes();
    fixed.literals.build(fixedCode);
    // The fixed distance codes are the 5-bit numbers, first bit most
    // significant: a Huffman code of 32 equal lengths.
    PrefixCode distances(DISTANCE_SYMBOLS);
    for (PrefixCode::Entry& entry : distances.entries) {
        entry.length = 5;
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
        final = bits.bit() == 1;
        switch (bits.bits(2)) {
        case 0: {
            bits.align();
            const std::uint32_t length = bits.bits(16);
            const std::uint32_t complement = bits.bits(16);
            if ((length ^ complement) != 0xFFFF) {
                fail("Missmatching length and length complement in no compression block. ");
            }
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
        complete = complete && output.produced() <= limit;
    }
    output.close();
    bits.finish();
    return complete;
}

void Inflater::readDynamicTables(BitReader& bits)
{
    const std::uint32_t literalCount = bits.bits(5) + 257;
    const std::uint32_t distanceCount = bits.bits(5) + 1;
    const std::uint32_t codeLengthCount = bits.bits(4) + 4;
    if (literalCount > LITERAL_CODES || distanceCount > DISTANCE_CODES) {
        fail("Too many length or distance symbols. ");
    }

    lengths.entries.assign(CODE_LENGTH_CODES, PrefixCode::Entry());
    for (std::uint32_t i = 0; i < codeLengthCount; ++i) {
        lengths.entries[CODE_LENGTH_ORDER[i]].length = bits.bits(3);
    }
    lengths.assignCodes();
    buildTable(codeLengthTable, lengths, false);

    // The two lists of lengths form one sequence: a repeat may run on from
    // the literal/length lengths into the distance lengths.
    const std::uint32_t total = literalCount + distanceCount;
    lengths.entries.clear();
    while (lengths.entries.size() < total) {
        bits.refill();
        const std::uint32_t symbol = codeLengthTable.decode(bits);
        std::uint32_t length = 0;
        std::uint32_t repeat = 1;
        if (symbol < 16) {
            length = symbol;
        } else if (symbol == 16) {
            if (lengths.entries.empty()) {
                fail("Repeat of the previous code length before the first. ");
            }
            length = lengths.entries.back().length;
            repeat = bits.bits(2) + 3;
        } else if (symbol == 17) {
            repeat = bits.bits(3) + 3;
        } else if (symbol == 18) {
            repeat = bits.bits(7) + 11;
        } else {
            fail("Invalid code word in code length code. ");
        }
        if (lengths.entries.size() + repeat > total) {
            fail("Invalid number of code length symbols unpacked. ");
        }
        lengths.entries.resize(lengths.entries.size() + repeat, PrefixCode::Entry{length, 0});
    }

    literalLengths.entries.assign(lengths.entries.begin(), lengths.entries.begin() + literalCount);
    distanceLengths.entries.assign(lengths.entries.begin() + literalCount, lengths.entries.end());
    if (literalLengths.entries[END_OF_BLOCK].length == 0) {
        fail("Missing end of block code. ");
    }
    literalLengths.assignCodes();
    distanceLengths.assignCodes();
    buildTable(dynamic.literals, literalLengths, true);
    buildTable(dynamic.distances, distanceLengths, true);
    dynamic.pack(literalLengths, distanceLengths);
}

bool Inflater::inflateBlock(BitReader& reader, Output& output, std::uint32_t limit, const Tables& tables)
{
    LocalBits bits(reader);
    Output out = output;
    for (;;) {
        bits.decodeFast(out, limit, tables.packedLiterals, tables.packedDistances, tables.distances);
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
            const Base& length = LENGTHS[symbol - END_OF_BLOCK - 1];
            bits.match(out, length.value + bits.bits(length.extraBits), tables.distances);
        }
        if (out.produced() > limit) {
            bits.store();
            output = out;
            return false;
        }
    }
}

} // namespace ZARV::Deflate
