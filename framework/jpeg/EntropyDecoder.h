#pragma once

#include "framework/deflate/PrefixCode.h"
#include "framework/jpeg/BitReader.h"
#include "framework/jpeg/Headers.h"
#include "framework/jpeg/HuffmanLookup.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ZARV::Jpeg {

// The entropy-coded data of the scans: byte unstuffing, Huffman codes, the
// DC predictors and the restart markers.
class EntropyDecoder {
public:
    // Drops the 0x00 that follows every 0xFF inside entropy-coded data.
    class ByteUnstuffer : public ReadStream {
    public:
        void setStream(ReadStream* wrapped) { stream = wrapped; }
        void read(void* destination, std::uint64_t count) override;
        bool atEnd() override { return stream->atEnd(); }

    private:
        ReadStream* stream = nullptr;
    };

    struct HuffmanSlot {
        bool defined = false;
        // Defined, and read by the lookups rather than the tree walk.
        bool byTable = false;
        Deflate::PrefixTree tree;
        HuffmanLookup lookup;
        std::vector<std::uint8_t> values;
    };

    // `treeWalk` leaves the lookups unused, so that every code is read by
    // the bit-at-a-time tree walk they must equal. For tests.
    explicit EntropyDecoder(bool treeWalk = false);

    // The stream's bytes in memory, read ahead by the bit reader.
    void setWindow(SourceWindow* window) { bits.setWindow(window); }
    void installHuffmanTable(const HuffmanTable& table);
    void setRestartInterval(std::uint32_t interval) { restartInterval = interval; }
    std::uint32_t restartIntervalLength() const { return restartInterval; }
    void setBlocksPerMCU(std::uint32_t blocks) { blocksPerMCU = blocks; }

    // A scan's data begins in `stream`: predictors and restarts start over.
    void startScan(ReadStream& stream);
    // Gives back the bytes read ahead of the scan's end.
    void endScan() { bits.release(); }

    const HuffmanSlot& dcSlot(std::uint32_t index) const;
    const HuffmanSlot& acSlot(std::uint32_t index) const;
    std::uint8_t decode(const HuffmanSlot& slot)
    {
        // By table while 16 bits are buffered; the tree walk answers the
        // rest, refusals included.
        std::uint32_t peeked, length;
        if (slot.byTable && bits.peek16(peeked)) {
            const std::uint32_t index = slot.lookup.decode(peeked, length);
            if (index != HuffmanLookup::EMPTY) {
                bits.skip(length);
                return slot.values[index];
            }
        }
        return walkTree(slot);
    }
    // An AC code with its value bits when the first lookup holds both and
    // they are at most maxSize; false leaves the bits to decode() and receive().
    bool decodeShortCoefficient(const HuffmanSlot& slot, std::int16_t& value, std::uint32_t& run,
                                std::uint32_t maxSize = 10)
    {
        std::uint32_t peeked;
        if (!slot.byTable || !bits.peek16(peeked))
            return false;
        const HuffmanLookup::Coefficient fast = slot.lookup.coefficient(peeked);
        if (fast.bits() == 0 || (maxSize < 10 && std::abs(fast.value()) >= (1 << maxSize)))
            return false;
        bits.skip(fast.bits());
        value = fast.value();
        run = fast.run();
        return true;
    }
    std::uint32_t bit() { return bits.bit(); }
    std::uint32_t receive(std::uint32_t n) { return bits.receive(n); }
    // Decodes a DC difference into the component's predictor and answers it.
    std::int32_t decodeDC(std::uint32_t component, const HuffmanSlot& slot);
    void checkRestart();
    // The block's first `kept` coefficients in zigzag order are written,
    // the others decoded and dropped.
    void decodeBlock(std::uint32_t component, const HuffmanSlot& dc, const HuffmanSlot& ac,
                     std::int16_t coefficients[64], std::uint32_t kept = 64);

private:
    std::uint8_t walkTree(const HuffmanSlot& slot);
    // AC codes from k on by the lookup's short coefficients, until one it
    // does not hold; true at the end of block.
    bool decodeShortCoefficients(const HuffmanLookup& lookup, std::uint32_t& k, std::int16_t coefficients[64],
                                 std::uint32_t kept);
    // One AC code at k by decode() and receive(); false at the end of block.
    bool decodeCoefficient(const HuffmanSlot& ac, std::uint32_t& k, std::int16_t coefficients[64], std::uint32_t kept);

    const bool treeWalk;
    ReadStream* stream = nullptr;
    ByteUnstuffer unstuffer;
    BitReader bits;

    HuffmanSlot dcSlots[4];
    HuffmanSlot acSlots[4];
    std::int32_t predictors[3] = {};

    std::uint32_t restartInterval = 0;
    std::uint32_t blocksPerMCU = 0;
    std::uint32_t blockCounter = 0;
    std::uint32_t expectedRestart = 0;
};

} // namespace ZARV::Jpeg
