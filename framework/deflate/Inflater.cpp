#include "framework/deflate/Inflater.h"

#include "framework/core/Exception.h"
#include "framework/stream/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ZARV::Deflate {

namespace {

constexpr std::uint32_t END_OF_BLOCK = 256;
constexpr std::uint32_t LAST_LENGTH_SYMBOL = 285;
constexpr std::uint32_t LAST_DISTANCE_SYMBOL = 29;
constexpr std::uint32_t LITERAL_SYMBOLS = 288;
constexpr std::uint32_t DISTANCE_SYMBOLS = 32;
constexpr std::uint32_t MOST_LITERAL_LENGTHS = 286;
constexpr std::uint32_t MOST_DISTANCE_LENGTHS = 30;
constexpr std::uint32_t CODE_LENGTH_SYMBOLS = 19;
constexpr std::uint32_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                             11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr std::uint32_t LARGEST_BUFFER = 0xFFFFFFFF;
// Whole-word match copies may write this far past the match.
constexpr std::uint32_t SLACK = 8;
constexpr std::uint32_t PIECE_SIZE = 1 << 16;

struct Base {
    std::uint16_t value;
    std::uint8_t extraBits;
};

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

[[noreturn]] void fail(const char* detail) { throw Migration::FormatException("deflate", detail); }

// Codes must fill their space, except that a table may hold no code or one
// code of one bit when `loneCode` allows it.
void buildTable(PrefixTable& table, const PrefixCode& code, bool loneCode) {
    const PrefixCode::Fill fill = code.fill();
    if (fill == PrefixCode::Fill::OverSubscribed || !table.build(code)) {
        fail("Over-subscribed code lengths. ");
    }
    if (fill == PrefixCode::Fill::Incomplete) {
        const std::uint32_t used = code.used();
        const bool lone = used == 0 || (used == 1 && std::any_of(code.entries.begin(), code.entries.end(),
                                                                 [](const PrefixCode::Entry& e) { return e.length == 1; }));
        if (!loneCode || !lone) {
            fail("Incomplete code lengths. ");
        }
    }
}

} // namespace

// Bytes written so far and the room reserved for more; the buffer's size is
// set to what was written once decoding stops. The decoding loop works on a
// copy in locals, for the reason given with LocalBits.
class Inflater::Output {
public:
    explicit Output(IncrementalBuffer& buffer)
        : buffer(&buffer), start(buffer.size()), size(start), room(start), base(buffer.data()) {}

    std::uint32_t produced() const { return size - start; }

    // Room for `count` more bytes. A buffer that must grow for them gets the
    // slack for word-wise copies too; one reserved for the whole output does
    // not, as that would double its capacity at the last bytes.
    std::uint8_t* reserve(std::uint32_t count) {
        if (std::uint64_t(size) + count > LARGEST_BUFFER) {
            fail("Inflated data exceeds the largest buffer. ");
        }
        if (std::uint64_t(size) + count > room) {
            room = grow(*buffer, std::uint32_t(std::min<std::uint64_t>(LARGEST_BUFFER, std::uint64_t(size) + count + SLACK)));
            base = buffer->data();
        }
        return base + size;
    }

    void literal(std::uint32_t byte) { *reserve(1) = std::uint8_t(byte); ++size; }
    void advance(std::uint32_t count) { size += count; }

    void copy(std::uint32_t distance, std::uint32_t length) {
        if (distance > size - start) {
            fail("Back reference refer beyond beginning of buffer. ");
        }
        std::uint8_t* target = reserve(length);
        const std::uint8_t* source = target - distance;
        if (distance == 1) {
            std::memset(target, source[0], length);
        } else if (distance >= 8 && std::uint64_t(size) + length + SLACK <= room) {
            // Each word read lies wholly before the word written.
            for (std::uint32_t done = 0; done < length; done += 8) {
                std::memcpy(target + done, source + done, 8);
            }
        } else {
            for (std::uint32_t i = 0; i < length; ++i) {
                target[i] = source[i];
            }
        }
        size += length;
    }

    void close() { buffer->resize(size); }

private:
    // Sizes the buffer to at least `least` bytes, all its capacity, and
    // returns that size.
    [[gnu::noinline]] static std::uint32_t grow(IncrementalBuffer& buffer, std::uint32_t least) {
        buffer.resize(std::max(buffer.capacity(), least));
        return buffer.size();
    }

    IncrementalBuffer* buffer;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t room;
    std::uint8_t* base;
};

// The reader's state in locals for the decoding loop. Every byte written to
// the output might, for the compiler, be one of the reader's own, so state
// kept there would be stored and loaded again for each byte; locals whose
// address never escapes stay in registers. The state goes back to the
// reader around every call that may read further.
class LocalBits {
public:
    explicit LocalBits(BitReader& reader) : reader(reader) { load(); }

    void refill() {
        if (end - next >= 8) {
            BitReader::refillWord(hold, count, next);
        } else {
            store();
            reader.refill();
            load();
        }
    }

    std::uint32_t bits(std::uint32_t wanted) {
        if (count < wanted) {
            store();
            const std::uint32_t value = reader.bits(wanted);
            load();
            return value;
        }
        const std::uint32_t value = std::uint32_t(hold & ((std::uint64_t(1) << wanted) - 1));
        hold >>= wanted;
        count -= wanted;
        return value;
    }

    std::uint32_t decode(const PrefixTable& table) {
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

    void store() {
        reader.hold = hold;
        reader.count = count;
        reader.next = next;
    }

private:
    void load() {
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
    : stream(stream), random(dynamic_cast<RandomReadStream*>(&stream)), piece(piece) {
    if (random) {
        const std::uint64_t position = random->tell();
        const std::uint64_t size = random->size();
        remaining = size > position ? size - position : 0;
    }
}

bool BitReader::nextPiece() {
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

void BitReader::pullByte() {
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

void BitReader::refillSlowly() {
    while (count <= 56 && (next != end || nextPiece())) {
        hold |= std::uint64_t(*next++) << count;
        count += 8;
    }
}

void BitReader::copyBytes(std::uint8_t* target, std::uint32_t length) {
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

void BitReader::finish() {
    if (random) {
        random->seek(random->tell() - std::uint64_t(end - next) - count / 8);
    }
}

Inflater::Inflater()
    : fixedLiterals(9), fixedDistances(5), codeLengthTable(7), literalTable(10), distanceTable(8) {
    PrefixCode fixed(LITERAL_SYMBOLS);
    for (std::uint32_t symbol = 0; symbol < LITERAL_SYMBOLS; ++symbol) {
        fixed.entries[symbol].length = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }
    fixed.assignCodes();
    fixedLiterals.build(fixed);
    // The fixed distance codes are the 5-bit numbers, first bit most
    // significant: a Huffman code of 32 equal lengths.
    PrefixCode distances(DISTANCE_SYMBOLS);
    for (PrefixCode::Entry& entry : distances.entries) {
        entry.length = 5;
    }
    distances.assignCodes();
    fixedDistances.build(distances);
}

bool Inflater::inflate(ReadStream& stream, IncrementalBuffer& buffer, std::uint32_t limit) {
    BitReader bits(stream, piece);
    Output output(buffer);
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
        case 1:
            complete = inflateBlock(bits, output, limit, fixedLiterals, fixedDistances);
            break;
        case 2:
            readDynamicTables(bits);
            complete = inflateBlock(bits, output, limit, literalTable, distanceTable);
            break;
        default:
            fail("Reserved block type detected. ");
        }
        complete = complete && output.produced() <= limit;
    }
    output.close();
    bits.finish();
    return complete;
}

void Inflater::readDynamicTables(BitReader& bits) {
    const std::uint32_t literalCount = bits.bits(5) + 257;
    const std::uint32_t distanceCount = bits.bits(5) + 1;
    const std::uint32_t codeLengthCount = bits.bits(4) + 4;
    if (literalCount > MOST_LITERAL_LENGTHS || distanceCount > MOST_DISTANCE_LENGTHS) {
        fail("Too many length or distance symbols. ");
    }

    lengths.entries.assign(CODE_LENGTH_SYMBOLS, PrefixCode::Entry());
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
    buildTable(literalTable, literalLengths, true);
    buildTable(distanceTable, distanceLengths, true);
}

bool Inflater::inflateBlock(BitReader& reader, Output& output, std::uint32_t limit, const PrefixTable& literals,
                            const PrefixTable& distances) {
    LocalBits bits(reader);
    Output out = output;
    for (;;) {
        // One refill covers a length, a distance and their extra bits.
        bits.refill();
        const std::uint32_t symbol = bits.decode(literals);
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
            const std::uint32_t lengthValue = length.value + bits.bits(length.extraBits);
            const std::uint32_t code = bits.decode(distances);
            if (code > LAST_DISTANCE_SYMBOL) {
                fail("Invalid code word in distance code. ");
            }
            const Base& distance = DISTANCES[code];
            out.copy(distance.value + bits.bits(distance.extraBits), lengthValue);
        }
        if (out.produced() > limit) {
            bits.store();
            output = out;
            return false;
        }
    }
}

} // namespace ZARV::Deflate
