/*
 * Collects the coefficients of a progressive image over several scans and turns them into pixels
 * at the end. addComponent sizes the storage first; decodeScan then picks a DC or AC decoder by
 * the scan's spectral start and high approximation bits; finish transforms the blocks and delivers
 * the planes. The AC decoders share each component's coefficients and nonZero masks, which have to
 * agree, because a refinement scan holds one correction bit for each coefficient already known to
 * be nonzero. One bit too many or too few would misplace the rest of the scan.
 */
#include "framework/jpeg/ProgressiveDCTMode.h"

#include "framework/core/Exception.h"
#include "framework/core/ParallelWork.h"
#include "framework/jpeg/Failure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace ZARV::Jpeg {

namespace {

// Smaller planes are not worth a thread.
constexpr std::uint32_t BLOCK_ROWS_PER_THREAD = 32;

// Bits from..to of a spectral band, to ≤ 63.
constexpr std::uint64_t bandMask(std::uint32_t from, std::uint32_t to)
{
    // Shifting down by 63 - to keeps the count below 64, where shifting 1 up by to + 1 would be
    // undefined for to = 63. bandMask(1, 5) is 0x3F without bit 0, so 0x3E.
    return (~std::uint64_t(0) >> (63 - to)) & ~((std::uint64_t(1) << from) - 1);
}

// Within a byte: bits[byte][n], the position of its set bit number n.
constexpr auto SET_BITS = [] {
    std::array<std::array<std::uint8_t, 8>, 256> bits{};
    for (std::uint32_t byte = 0; byte < 256; ++byte)
        for (std::uint32_t position = 0, n = 0; position < 8; ++position)
            if (byte >> position & 1)
                bits[byte][n++] = std::uint8_t(position);
    return bits;
}();

// The position of set bit number n (from 0, lowest first), 64 where there
// are not that many; by byte counts, as run lengths are too random for a
// loop's exit to be predicted.
std::uint32_t selectBit(std::uint64_t x, std::uint32_t n)
{
    // Needs n below 128: each byte of n with its high bit set is then at least 128 and a running
    // count is at most 64, so the bytewise subtraction below never borrows from the next byte.
    constexpr std::uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    std::uint64_t counts = x - ((x >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // Byte i: the set bits in bytes 0 to i.
    const std::uint64_t upTo = counts * ONES;
    if ((upTo >> 56) <= n)
        return 64;
    // High bits of the bytes whose running count is still n or less.
    const std::uint64_t before = ((n * ONES | HIGH) - upTo) & HIGH;
    // The lowest byte whose running count exceeds n holds the wanted bit. For x = 0x0312 and n = 2
    // the counts are 2 and then 4, so byte 1 is chosen, 2 bits are skipped, and bit 0 of 0x03
    // gives position 8.
    const std::uint32_t byte = std::uint32_t(std::countr_zero(~before & HIGH)) >> 3;
    const std::uint32_t skipped = std::uint32_t((upTo << 8) >> (8 * byte)) & 0xFF;
    return 8 * byte + SET_BITS[(x >> (8 * byte)) & 0xFF][n - skipped];
}

} // namespace

// Must run for a component before its first scan. Storage covers whole blocks, so 17 samples
// across take 3 blocks, but not the blocks that merely pad a partial MCU.
void ProgressiveDCTMode::addComponent(std::uint32_t index, std::uint8_t identifier, Size imageSize, Size sampling,
                                      Size maxSampling)
{
    Component& component = components[index];
    component.identifier = identifier;
    component.sampling = sampling;
    component.size = componentSize(imageSize, sampling, maxSampling);
    component.blocksAcross = ceilDivide(component.size.first, 8);
    component.blocksDown = ceilDivide(component.size.second, 8);
    // With one sample per block nonZero stays empty, so Component::store must not be called;
    // decodeScan sees to that by returning before the AC decoders.
    const bool dcOnly = reader.inverseTransform().blockSide() == 1;
    component.stride = dcOnly ? 1 : 64;
    component.coefficients.assign(std::size_t(component.blockCount()) * component.stride, 0);
    component.nonZero.assign(dcOnly ? 0 : component.blockCount(), 0);
}

std::uint32_t ProgressiveDCTMode::componentIndex(std::uint8_t identifier) const
{
    for (std::uint32_t i = 0; i < reader.componentCount(); ++i)
        if (components[i].identifier == identifier)
            return i;
    throw NotFoundException<unsigned int>(identifier, "defined channels");
}

// Returns false when the scan's entropy-coded data was left unread and the caller has to pass over
// it, true when it was decoded.
bool ProgressiveDCTMode::decodeScan(const ScanHeader& scan)
{
    if (entropy.restartIntervalLength() != 0)
        throw SupportException("restart interval in progressive JPEG");
    if (scan.spectralStart != 0) {
        if (scan.components.size() != 1)
            formatError("Only one component may be specified per AC scan of progressive JPEG. ");
        Component& component = components[componentIndex(scan.components[0].identifier)];
        const EntropyDecoder::HuffmanSlot& slot = entropy.acSlot(scan.components[0].acTable());
        // bandMask and the 64-entry blocks rely on start ≤ end ≤ 63, so this comes before any
        // decoding.
        if (scan.spectralStart > scan.spectralEnd || scan.spectralEnd > 63)
            formatError("Invalid spectral selection in progressive JPEG. ");
        // Entropy-coded data is byte-stuffed, so its end is the next marker.
        if (component.stride == 1)
            return false;
        if (scan.approximationHigh() != 0 && reader.referencePaths())
            refineByCoefficient(component, slot, scan);
        else if (scan.approximationHigh() != 0)
            decodeACRefinement(component, slot, scan);
        else
            decodeACFirst(component, slot, scan);
        return true;
    }
    if (scan.spectralEnd != 0)
        formatError("DC component of progressive JPEG not alone. ");
    const std::uint32_t count = reader.componentCount();
    if (scan.components.size() != count)
        formatError("All components must be specified for DC in single scan of progressive JPEG. ");
    // Cleared so that a component the scan does not name shows up below. With 3 components, a scan
    // naming the first twice and the second once has the right count but leaves the third null.
    for (std::uint32_t i = 0; i < count; ++i)
        components[i].dc = nullptr;
    for (const ScanHeader::ScanComponent& selector : scan.components)
        components[componentIndex(selector.identifier)].dc = &entropy.dcSlot(selector.dcTable());
    for (std::uint32_t i = 0; i < count; ++i)
        if (!components[i].dc)
            formatError("All components must be specified for DC in single scan of progressive JPEG. ");
    if (scan.approximationHigh() != 0)
        decodeDCRefinement(scan.approximationLow());
    else
        decodeDCFirst(scan.approximationLow());
    return true;
}

// With sampling 2×1, 1×1 and 1×1, each MCU visits two blocks of the first component, then one of
// each other. The visitor must read a block's bits even when it gets nullptr, or later blocks
// would start at the wrong bit.
template <class Visit>
void ProgressiveDCTMode::forEachDCBlock(Visit visit)
{
    const std::uint32_t count = reader.componentCount();
    for (std::uint32_t r = 0; r < reader.mcusDown(); ++r)
        for (std::uint32_t c = 0; c < reader.mcusAcross(); ++c)
            for (std::uint32_t i = 0; i < count; ++i) {
                Component& component = components[i];
                for (std::uint32_t v = 0; v < component.sampling.second; ++v)
                    for (std::uint32_t h = 0; h < component.sampling.first; ++h) {
                        // With 3 blocks across and 2 per MCU, the second MCU covers columns 2 and
                        // 3, and column 3 is padding.
                        const std::uint32_t column = c * component.sampling.first + h;
                        const std::uint32_t row = r * component.sampling.second + v;
                        // Blocks padding a partial MCU are decoded and dropped.
                        const bool inside = column < component.blocksAcross && row < component.blocksDown;
                        visit(i, inside ? component.block(row * component.blocksAcross + column) : nullptr);
                    }
            }
}

// Values are stored already scaled by al: with al = 1 a decoded -3 becomes -6, its lowest bit left
// clear for a later scan.
void ProgressiveDCTMode::decodeDCFirst(std::uint32_t al)
{
    forEachDCBlock([&](std::uint32_t i, std::int16_t* block) {
        const std::int32_t predictor = entropy.decodeDC(i, *components[i].dc);
        if (block)
            block[0] = std::int16_t(std::int32_t(std::int16_t(predictor)) << al);
    });
}

// Each block takes one plain bit, without a Huffman code. OR also suits negative values, as they
// are in two's complement with that bit clear: -6 with al = 0 and a 1 bit becomes -5.
void ProgressiveDCTMode::decodeDCRefinement(std::uint32_t al)
{
    forEachDCBlock([&](std::uint32_t, std::int16_t* block) {
        const std::uint32_t bit = entropy.bit();
        if (block)
            block[0] = std::int16_t(block[0] | std::int32_t(bit << al));
    });
}

// Leaves one of three results: a value after `run` zeros, an end-of-band run with `run` 0, or
// sixteen zeros without a value. Callers tell them apart by the fields left at their defaults, so
// the record is reset first.
void ProgressiveDCTMode::decodeAC(const EntropyDecoder::HuffmanSlot& slot, std::uint32_t maxBits, ACCode& code)
{
    code = ACCode();
    const std::uint32_t rs = entropy.decode(slot);
    const std::uint32_t r = rs >> 4, s = rs & 15;
    if (s != 0) {
        code.run = r;
        // First scans allow 10 bits; refinements allow 1, since a new coefficient there can only
        // be plus or minus one step.
        if (s > maxBits)
            formatError("More than " + std::to_string(maxBits) + " AC extend bits encountered. ");
        code.value = std::int16_t(extend(entropy.receive(s), s));
        code.hasValue = true;
    } else if (r < 15) {
        // The count includes the current block: r = 3 followed by bits 101 gives 8 + 5 = 13
        // blocks.
        code.endOfBandRun = (1u << r) + entropy.receive(r);
    } else {
        code.run = 16;
    }
}

void ProgressiveDCTMode::decodeACFirst(Component& component, const EntropyDecoder::HuffmanSlot& slot,
                                       const ScanHeader& scan)
{
    const std::uint32_t al = scan.approximationLow();
    const std::uint32_t blocks = component.blockCount();
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::uint32_t k = scan.spectralStart;
        while (k <= scan.spectralEnd) {
            std::int16_t value;
            std::uint32_t run;
            if (entropy.decodeShortCoefficient(slot, value, run)) {
                // With k = 1 and a run of 3 the value lands at 4 and k continues at 5. The check
                // comes before the store, so a bad run cannot write outside the band.
                k += run;
                if (k > scan.spectralEnd)
                    formatError("AC coefficient beyond the end of the spectral band. ");
                component.store(b, k, std::int16_t(std::int32_t(value) << al));
                ++k;
                continue;
            }
            ACCode code;
            decodeAC(slot, 10, code);
            if (code.hasValue) {
                k += code.run;
                if (k > scan.spectralEnd)
                    formatError("AC coefficient beyond the end of the spectral band. ");
                component.store(b, k, std::int16_t(std::int32_t(code.value) << al));
                ++k;
            } else if (code.endOfBandRun != 0) {
                // The run includes this block: at block 97 of 100 a run of 3 is accepted and 4
                // refused.
                if (code.endOfBandRun > blocks - b)
                    formatError("End of band run beyond the last block. ");
                // One less than the run, as the loop's own increment takes the last step.
                b += code.endOfBandRun - 1;
                break;
            } else {
                k += code.run;
            }
        }
    }
}

// Goes from the lowest position up, the order of the bits in the stream. `positions` must name
// nonzero coefficients only, as a zero would be treated as negative.
void ProgressiveDCTMode::refine(std::int16_t* block, std::uint64_t positions, std::int32_t p)
{
    for (; positions != 0; positions &= positions - 1) {
        const std::uint32_t j = std::uint32_t(std::countr_zero(positions));
        const std::int32_t coefficient = block[j];
        const std::int32_t step = coefficient > 0 ? p : -p;
        // The bit becomes a mask of all zeros or all ones, which avoids a branch on random data:
        // -4 with p = 2 and a 1 bit becomes -6.
        block[j] = std::int16_t(coefficient + (step & -std::int32_t(entropy.bit())));
    }
}

// Each code tells how far to go, and the corrections for nonzero coefficients on the way follow it
// in the stream. With band 1 to 63, nonzeros at 2 and 3, k = 1 and a value after a run of 2, the
// zeros are 1, 4 and 5: 2 and 3 are corrected, the value goes to 5, and k becomes 6.
void ProgressiveDCTMode::decodeACRefinement(Component& component, const EntropyDecoder::HuffmanSlot& slot,
                                            const ScanHeader& scan)
{
    const std::uint32_t al = scan.approximationLow();
    const std::int32_t p = std::int32_t(1u << al);
    const std::uint32_t start = scan.spectralStart, end = scan.spectralEnd;
    const std::uint64_t band = bandMask(start, end);
    const std::uint32_t blocks = component.blockCount();
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::int16_t* block = component.block(b);
        // Coefficients placed in this scan take no correction bit in it,
        // so the history is the block as it was before.
        const std::uint64_t history = component.nonZero[b] & band;
        std::uint32_t k = start;
        while (k <= end) {
            ACCode code;
            std::int16_t sign;
            std::uint32_t run;
            if (entropy.decodeShortCoefficient(slot, sign, run, 1)) {
                code.value = sign;
                code.hasValue = true;
                code.run = run;
            } else {
                decodeAC(slot, 1, code);
            }
            if (code.hasValue || code.run > 0) {
                // Zero-history coefficients count down the run; a new one
                // takes the next zero after it. The others on the way take
                // a correction bit.
                const std::uint64_t ahead = band & ~((std::uint64_t(1) << k) - 1);
                const std::uint64_t zeros = ahead & ~history;
                // Zeros are numbered from 0, so a value after a run of 2 takes number 2, while
                // sixteen zeros without a value end on number 15.
                const std::uint32_t stop = selectBit(zeros, code.run - (code.hasValue ? 0 : 1));
                if (stop == 64) {
                    // The remaining corrections are read before throwing because
                    // refineByCoefficient has also read them by the time it reaches the end.
                    refine(block, ahead & history, p);
                    formatError("AC refinement beyond the end of the spectral band. ");
                }
                refine(block, ahead & history & ((std::uint64_t(1) << stop) - 1), p);
                if (code.hasValue)
                    component.store(b, stop, std::int16_t(std::int32_t(code.value) << al));
                k = stop + 1;
            } else {
                if (code.endOfBandRun > blocks - b)
                    formatError("End of band run beyond the last block. ");
                // Blocks ended early still hold corrections: this one from k on, the others in the
                // run over the whole band.
                refine(block, history & ~((std::uint64_t(1) << k) - 1), p);
                for (std::uint32_t next = 1; next < code.endOfBandRun; ++next)
                    refine(component.block(b + next), component.nonZero[b + next] & band, p);
                b += code.endOfBandRun - 1;
                break;
            }
        }
    }
}

void ProgressiveDCTMode::refine(std::int16_t& coefficient, std::int32_t p)
{
    if (entropy.bit() != 0)
        coefficient = std::int16_t(coefficient > 0 ? coefficient + p : coefficient - p);
}

// Tests the coefficients themselves instead of the masks, but must read the same bits in the same
// order as decodeACRefinement. New values still go through Component::store, which keeps nonZero
// in step.
void ProgressiveDCTMode::refineByCoefficient(Component& component, const EntropyDecoder::HuffmanSlot& slot,
                                             const ScanHeader& scan)
{
    const std::uint32_t al = scan.approximationLow();
    const std::int32_t p = std::int32_t(1u << al);
    const std::uint32_t start = scan.spectralStart, end = scan.spectralEnd;
    const std::uint32_t blocks = component.blockCount();
    auto refineFrom = [&](std::int16_t* block, std::uint32_t from) {
        for (std::uint32_t j = from; j <= end; ++j)
            if (block[j] != 0)
                refine(block[j], p);
    };
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::int16_t* block = component.block(b);
        std::uint32_t k = start;
        while (k <= end) {
            ACCode code;
            decodeAC(slot, 1, code);
            if (!code.hasValue && code.run == 0) {
                if (code.endOfBandRun > blocks - b)
                    formatError("End of band run beyond the last block. ");
                refineFrom(block, k);
                for (std::uint32_t next = 1; next < code.endOfBandRun; ++next)
                    refineFrom(component.block(b + next), start);
                b += code.endOfBandRun - 1;
                break;
            }
            // r counts the zeros still to pass. A value stops at the next zero after them; sixteen
            // zeros without a value stop just past the last one, so finishing exactly at the
            // band's end is no error.
            for (std::uint32_t r = code.run;; ++k) {
                if (k > end) {
                    if (code.hasValue || r > 0)
                        formatError("AC refinement beyond the end of the spectral band. ");
                    break;
                }
                if (r == 0 && (!code.hasValue || block[k] == 0))
                    break;
                if (block[k] == 0)
                    --r;
                else
                    refine(block[k], p);
            }
            if (code.hasValue)
                component.store(b, k++, std::int16_t(std::int32_t(code.value) << al));
        }
    }
}

// Can run once per image: it frees the coefficients as it goes, and addComponent must allocate
// them again. Planes beyond the component count are passed on empty.
void ProgressiveDCTMode::finish(DynamicBuffer& data, Image::Metadata& metadata)
{
    // Checked first, in component order, so that no thread has to refuse.
    const QuantizationSlot* tables[3] = {};
    for (std::uint32_t i = 0; i < reader.componentCount(); ++i)
        tables[i] = &reader.quantization(i);
    Plane planes[3];
    for (std::uint32_t i = 0; i < reader.componentCount(); ++i) {
        Component& component = components[i];
        resizePlane(planes[i], reader.reduced(component.size));
        const std::uint32_t side = reader.inverseTransform().blockSide();
        // Block rows write to plane rows of their own.
        parallelRanges(component.blocksDown, BLOCK_ROWS_PER_THREAD, [&](std::uint32_t first, std::uint32_t end) {
            std::int16_t copy[64] = {};
            for (std::uint32_t by = first; by < end; ++by)
                for (std::uint32_t bx = 0; bx < component.blocksAcross; ++bx) {
                    const std::int16_t* block = component.block(by * component.blocksAcross + bx);
                    // transformBlock takes writable coefficients, so it gets a copy, one buffer
                    // per range. With a stride of 1 just the DC entry is filled, and the others
                    // start at zero.
                    std::copy(block, block + component.stride, copy);
                    reader.inverseTransform().transformBlock(planes[i], {side * bx, side * by}, *tables[i], copy);
                }
        });
        // The picture is made once; its coefficients need not outlive their plane.
        std::vector<std::int16_t>().swap(component.coefficients);
        // Swapping with an empty vector releases the memory at once, where clear() would keep the
        // capacity.
        std::vector<std::uint64_t>().swap(component.nonZero);
    }
    const Plane* views[3] = {&planes[0], &planes[1], &planes[2]};
    reader.colorOutput().deliver(views, data, metadata);
}

} // namespace ZARV::Jpeg
