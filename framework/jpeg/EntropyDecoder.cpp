/*
 * Turns a scan's entropy-coded bytes into coefficients. Bits are taken through a slot's lookups,
 * and by its tree walk where these give no answer. Huffman tables, the restart interval and the
 * blocks per MCU must be set before startScan(); checkRestart() then belongs before each block and
 * endScan() after the last. The blocks of a scan share the predictors and restart counters, so
 * they must be decoded in stream order.
 */
#include "framework/jpeg/EntropyDecoder.h"

#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"
#include "framework/jpeg/Failure.h"
#include "framework/jpeg/Marker.h"

#include <algorithm>
#include <string>

namespace ZARV::Jpeg {

// `count` is of unstuffed bytes: FF 00 12 fills two of them, FF and 12. A marker met here is an
// error, not an end of data.
void EntropyDecoder::ByteUnstuffer::read(void* destination, std::uint64_t count)
{
    auto* target = static_cast<std::uint8_t*>(destination);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t byte;
        stream->read(&byte, 1);
        if (byte == Marker::PREFIX) {
            std::uint8_t stuff;
            stream->read(&stuff, 1);
            if (stuff != Marker::STUFFING)
                formatError("Expected stuff byte (0x00), got 0x" + hexadecimal(stuff, 0, "", HexLetters::lower));
        }
        target[i] = byte;
    }
}

EntropyDecoder::EntropyDecoder(bool treeWalk) : treeWalk(treeWalk) { bits.setSource(&unstuffer); }

void EntropyDecoder::installHuffmanTable(const HuffmanTable& table)
{
    // Entries go in by rising length, so that an entry's index is also the index of its value in
    // `values`.
    Deflate::PrefixCode code;
    for (std::uint32_t length = 1; length <= 16; ++length)
        for (std::uint32_t i = 0; i < table.counts[length - 1]; ++i)
            code.entries.push_back({length, 0});
    if (code.entries.empty())
        formatError("Empty huffman table. ");
    // One more code after the table's own decodes to 0: a zero DC difference
    // or an end of block.
    code.entries.push_back({code.entries.back().length, 0});
    code.assignCodes(Deflate::BitOrder::FirstBitHighest);
    if (table.destination() >= 4)
        throw BoundException<unsigned int>(table.destination(), 4);
    if (table.tableClass() >= 2)
        throw BoundException<unsigned int>(table.tableClass(), 2);
    HuffmanSlot& slot = table.tableClass() == 0 ? dcSlots[table.destination()] : acSlots[table.destination()];
    // Undefined until rebuilt: if the tree refuses the code below, the slot cannot be used with
    // parts of the old table.
    slot.defined = slot.byTable = false;
    if (!slot.tree.build(code))
        formatError("Huffman table codes exceed the code space. ");
    slot.lookup.build(code);
    slot.values = table.values;
    slot.values.push_back(0);
    slot.lookup.buildCoefficients(slot.values, table.tableClass() == 0);
    slot.defined = true;
    slot.byTable = !treeWalk;
}

void EntropyDecoder::startScan(ReadStream& source)
{
    stream = &source;
    unstuffer.setStream(&source);
    bits.discard();
    std::fill(std::begin(predictors), std::end(predictors), 0);
    blockCounter = 0;
    expectedRestart = 0;
}

const EntropyDecoder::HuffmanSlot& EntropyDecoder::dcSlot(std::uint32_t index) const
{
    if (index >= 4)
        throw BoundException<unsigned int>(index, 4);
    return dcSlots[index];
}

const EntropyDecoder::HuffmanSlot& EntropyDecoder::acSlot(std::uint32_t index) const
{
    if (index >= 4)
        throw BoundException<unsigned int>(index, 4);
    return acSlots[index];
}

std::uint8_t EntropyDecoder::walkTree(const HuffmanSlot& slot)
{
    // Undefined slots have byTable false, so decoding with one always ends up here and this check
    // covers it.
    if (!slot.defined)
        throw UninitializedException("JPEG huffman table");
    const std::uint32_t index = slot.tree.decode(bits);
    if (index == Deflate::PrefixTree::EMPTY)
        formatError("Invalid huffman code encountered. ");
    return slot.values[index];
}

std::int32_t EntropyDecoder::decodeDC(std::uint32_t component, const HuffmanSlot& slot)
{
    // A short code and its value bits in one lookup, as below.
    std::uint32_t peeked;
    if (slot.byTable && bits.peek16(peeked)) {
        const HuffmanLookup::Coefficient fast = slot.lookup.coefficient(peeked);
        if (fast.bits() != 0) {
            bits.skip(fast.bits());
            // Unsigned addition, so that damaged data wraps instead of overflowing a signed sum.
            predictors[component] = std::int32_t(std::uint32_t(predictors[component]) + std::uint32_t(fast.value()));
            return predictors[component];
        }
    }
    const std::uint32_t s = decode(slot);
    if (s > 11)
        formatError("More than 11 DC extend bits encountered. ");
    // Size 0 has no value bits. Otherwise JPEG's sign extension applies: size 3 with bits 010 is 2
    // - 7 = -5.
    const std::int32_t difference = s == 0 ? 0 : extend(receive(s), s);
    predictors[component] = std::int32_t(std::uint32_t(predictors[component]) + std::uint32_t(difference));
    return predictors[component];
}

void EntropyDecoder::checkRestart()
{
    // The counter counts calls, one per block: with an interval of 2 and 3 blocks per MCU the
    // seventh call reads a marker. The product is taken in 64 bits so that it cannot wrap.
    if (restartInterval != 0 && std::uint64_t(blockCounter) == std::uint64_t(restartInterval) * blocksPerMCU) {
        // The marker is read from the stream itself, since the unstuffer would refuse it; bytes
        // read ahead must go back first.
        bits.release();
        std::uint8_t byte;
        stream->read(&byte, 1);
        if (byte != Marker::PREFIX)
            formatError("Expected marker. ");
        stream->read(&byte, 1);
        if (byte < Marker::FIRST_RESTART || byte > Marker::LAST_RESTART)
            formatError("Expected reset marker, got 0x" + hexadecimal(byte, 0, "", HexLetters::lower));
        const std::uint32_t number = byte - std::uint32_t(Marker::FIRST_RESTART);
        if (number != expectedRestart)
            formatError("Expected reset count " + std::to_string(expectedRestart) + ", got " + std::to_string(number));
        bits.discard();
        std::fill(std::begin(predictors), std::end(predictors), 0);
        expectedRestart = (expectedRestart + 1) & 7;
        blockCounter = 0;
    }
    ++blockCounter;
}

// `kept` must be from 1 to 64; 0 would wrap the fill count below.
void EntropyDecoder::decodeBlock(std::uint32_t component, const HuffmanSlot& dc, const HuffmanSlot& ac,
                                 std::int16_t coefficients[64], std::uint32_t kept)
{
    coefficients[0] = std::int16_t(decodeDC(component, dc));
    // Zeros first; runs, ZRL and the end of block then only move on.
    std::fill_n(coefficients + 1, kept - 1, std::int16_t(0));
    std::uint32_t k = 1;
    while (k < 64) {
        if (ac.byTable && decodeShortCoefficients(ac.lookup, k, coefficients, kept))
            return;
        // At 64 the last coefficient was coded and no end of block follows, so no further code may
        // be read. Otherwise one code is taken the slower way before the lookup loop resumes.
        if (k == 64 || !decodeCoefficient(ac, k, coefficients, kept))
            return;
    }
}

bool EntropyDecoder::decodeShortCoefficients(const HuffmanLookup& lookup, std::uint32_t& at,
                                             std::int16_t coefficients[64], std::uint32_t kept)
{
    // Short codes with their value bits, and the end of block, in one
    // lookup, as decodeCoefficient() would take them apart.
    BitReader::Buffered state = bits.take();
    bool end = false;
    std::uint32_t k = at;
    while (k < 64) {
        if (state.count < 16) {
            state = bits.refill(state);
            // The lookup needs 16 valid bits; when a refill cannot supply them, the slower path
            // takes over.
            if (state.count < 16)
                break;
        }
        const HuffmanLookup::Coefficient fast = lookup.coefficient(std::uint32_t(state.bits >> 48));
        const std::uint32_t length = fast.bits();
        // No coefficient in the lookup: either an end of block, whose bits are consumed here, or a
        // code left unread for decodeCoefficient(), endBits() then being 0.
        if (length == 0) {
            end = fast.endBits() != 0;
            state.bits <<= fast.endBits();
            state.count -= fast.endBits();
            break;
        }
        k += fast.run();
        if (k > 63)
            formatError("AC coefficient beyond the end of the block. ");
        state.bits <<= length;
        state.count -= length;
        if (k < kept)
            coefficients[k] = fast.value();
        ++k;
    }
    // The loop worked on a copy of the buffer; without this the same bits would be decoded again.
    bits.put(state);
    at = k;
    return end;
}

bool EntropyDecoder::decodeCoefficient(const HuffmanSlot& ac, std::uint32_t& k, std::int16_t coefficients[64],
                                       std::uint32_t kept)
{
    const std::uint32_t rs = decode(ac);
    // Run in the high four bits, size in the low: 0x32 at k = 5 sets coefficient 8 from two value
    // bits.
    const std::uint32_t r = rs >> 4, s = rs & 15;
    if (s != 0) {
        if (s > 10)
            formatError("More than " + std::to_string(10) + " AC extend bits encountered. ");
        if (k + r > 63)
            formatError("AC coefficient beyond the end of the block. ");
        k += r;
        const std::int32_t value = extend(receive(s), s);
        if (k < kept)
            coefficients[k] = std::int16_t(value);
        ++k;
    } else if (r == 15) {
        if (k + 16 > 64)
            formatError("AC coefficient beyond the end of the block. ");
        k += 16;
    } else {
        // Only r = 0 gives a run of 1, the plain end of block; 1 to 14 give at least 2 and are
        // refused.
        const std::uint32_t run = (1u << r) + receive(r);
        if (run > 1)
            formatError("Encountered larger than EOB0 in sequential mode. ");
        return false;
    }
    return true;
}

} // namespace ZARV::Jpeg
