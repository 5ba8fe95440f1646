/*
 * Turns the payload of a VP8 key frame into a filled header and one bit decoder per partition. The
 * fixed bytes at the front are checked first, then the header fields are read bit by bit from the
 * first partition, and last the token partitions are located behind it. The small readers share
 * one decoder and each starts where the one before stopped, so their order and the number of bits
 * each takes are part of the format. Data that breaks a checked rule ends in `fail`.
 */
#include "framework/webp/Vp8FrameHeader.h"

#include "framework/core/ByteReader.h"
#include "framework/core/Exception.h"
#include "framework/webp/Failure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Webp {

namespace {

// The 3-byte frame tag, the start code and the two 16-bit sizes.
constexpr std::size_t KEY_FRAME_HEADER_SIZE = 10;

void readSegmentation(BooleanDecoder& bits, Vp8FrameHeader& header)
{
    header.segmentation = bits.flag();
    if (!header.segmentation)
        return;
    header.segmentMap = bits.flag();
    // Without new values the quantizers and levels stay 0 and absolute, so each segment then uses
    // 0 rather than the frame's own quantizer and filter level.
    if (bits.flag()) {
        header.segmentValuesAbsolute = bits.flag();
        for (std::int32_t& q : header.segmentQuantizer)
            q = bits.optionalSigned(7);
        for (std::int32_t& level : header.segmentFilterLevel)
            level = bits.optionalSigned(6);
    }
    // A probability that is not sent counts as 255. These follow the segment values in the stream,
    // so the two steps can't be swapped.
    if (header.segmentMap)
        for (std::uint8_t& p : header.segmentProbabilities)
            p = bits.flag() ? std::uint8_t(bits.literal(8)) : 255;
}

void readFilter(BooleanDecoder& bits, Vp8FrameHeader& header)
{
    header.simpleFilter = bits.flag();
    header.filterLevel = bits.literal(6);
    header.sharpness = bits.literal(3);
    header.filterDeltas = bits.flag();
    // The second flag is in the stream only if the first is set; the short circuit keeps it from
    // being read otherwise.
    if (header.filterDeltas && bits.flag()) {
        // Four reference-frame deltas, of which a key frame uses the intra
        // one, then four mode deltas, of which it uses the 4 × 4 one.
        std::int32_t deltas[8];
        // All eight are read although two are kept, as the fields after them would otherwise start
        // at the wrong bit.
        for (std::int32_t& delta : deltas)
            delta = bits.optionalSigned(6);
        header.intraFilterDelta = deltas[0];
        header.subblockFilterDelta = deltas[4];
    }
}

void readQuantizers(BooleanDecoder& bits, Vp8FrameHeader& header)
{
    header.quantizer = std::int32_t(bits.literal(7));
    header.lumaDcDelta = bits.optionalSigned(4);
    header.y2DcDelta = bits.optionalSigned(4);
    header.y2AcDelta = bits.optionalSigned(4);
    header.chromaDcDelta = bits.optionalSigned(4);
    header.chromaAcDelta = bits.optionalSigned(4);
}

void readCoefficientProbabilities(BooleanDecoder& bits, Vp8FrameHeader& header)
{
    std::memcpy(header.coefficients, DEFAULT_COEFFICIENT_PROBABILITIES, sizeof(header.coefficients));
    // Every entry has its own update bit, read even where the default stays, and the nesting of
    // the loops is the order in the stream.
    for (std::uint32_t t = 0; t < BLOCK_TYPES; ++t)
        for (std::uint32_t b = 0; b < COEFFICIENT_BANDS; ++b)
            for (std::uint32_t c = 0; c < TOKEN_CONTEXTS; ++c)
                for (std::uint32_t p = 0; p < TOKEN_PROBABILITIES; ++p)
                    if (bits.bit(COEFFICIENT_UPDATE_PROBABILITIES[t][b][c][p]))
                        header.coefficients[t][b][c][p] = std::uint8_t(bits.literal(8));
}

} // namespace

Vp8Frame readVp8Frame(const std::uint8_t* data, std::size_t size)
{
    if (size < KEY_FRAME_HEADER_SIZE)
        fail("VP8 data of " + std::to_string(size) + " bytes is shorter than a key frame header.");
    const ByteReader frameHeader(data, KEY_FRAME_HEADER_SIZE);
    const std::uint32_t tag = frameHeader.u24(0);
    if (tag & 1)
        fail("VP8 frame is not a key frame.");
    const std::uint32_t version = (tag >> 1) & 7;
    if (version > 3)
        fail("VP8 frame has the unknown version " + std::to_string(version) + ".");
    if (!((tag >> 4) & 1))
        fail("VP8 frame is marked as not to be shown.");
    // The tag's upper 19 bits. A tag of 528 gives key frame bit 0, version 0, shown bit 1 and a
    // first partition of 528 >> 5 = 16 bytes.
    const std::uint64_t firstSize = tag >> 5;
    if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
        fail("VP8 key frame lacks its start code.");

    Vp8Frame frame;
    Vp8FrameHeader& header = frame.header;
    // The top two bits of each size ask for upscaling, which is left to
    // whoever shows the picture.
    header.width = frameHeader.u16(6) & 0x3FFF;
    header.height = frameHeader.u16(8) & 0x3FFF;
    if (header.width == 0 || header.height == 0)
        fail("VP8 frame has no pixels (" + std::to_string(header.width) + " × " + std::to_string(header.height) + ").");

    const std::uint8_t* const end = data + size;
    const std::uint8_t* first = data + KEY_FRAME_HEADER_SIZE;
    // Compares with the bytes left, so no pointer beyond the data is formed.
    if (firstSize > std::uint64_t(end - first))
        fail("VP8 first partition of " + std::to_string(firstSize) + " bytes runs past the end of the data.");
    frame.modes = BooleanDecoder(first, std::size_t(firstSize));
    // A reference, not a copy: the header's reads must advance `frame.modes` itself, which the
    // macroblock modes are read from next.
    BooleanDecoder& bits = frame.modes;

    // Colour space and clamping: only one colour space is defined, and
    // reconstruction clamps whatever the bit says.
    bits.literal(2);
    readSegmentation(bits, header);
    readFilter(bits, header);
    // Two bits give 1, 2, 4 or 8, so the count fits `tokens` and is never 0.
    header.partitionCount = 1u << bits.literal(2);
    readQuantizers(bits, header);
    // Whether to keep the probabilities for later frames: there are none.
    bits.flag();
    readCoefficientProbabilities(bits, header);
    header.skipFlags = bits.flag();
    if (header.skipFlags)
        header.skipProbability = std::uint8_t(bits.literal(8));
    if (bits.exhausted())
        fail("lossy data ends early");

    const std::uint8_t* sizes = first + firstSize;
    // Three bytes for each partition but the last, which takes what is left: 4 partitions have a
    // table of 9 bytes, with sizes at 0, 3 and 6.
    const std::size_t tableSize = 3 * (header.partitionCount - 1);
    if (std::size_t(end - sizes) < tableSize)
        fail("VP8 sizes of " + std::to_string(header.partitionCount) +
             " token partitions run past the end of the data.");
    const std::uint8_t* part = sizes + tableSize;
    for (std::uint32_t p = 0; p < header.partitionCount; ++p) {
        const std::uint64_t left = std::uint64_t(end - part);
        const std::uint64_t partSize = p + 1 < header.partitionCount ? ByteReader(sizes, tableSize).u24(3 * p) : left;
        // An earlier partition may be empty, but the last must have at least one byte.
        if (partSize > left || (p + 1 == header.partitionCount && left == 0))
            fail("VP8 token partition " + std::to_string(p + 1) + " of " + std::to_string(header.partitionCount) +
                 " lies beyond the end of the data.");
        frame.tokens[p] = BooleanDecoder(part, std::size_t(partSize));
        part += partSize;
    }
    return frame;
}

} // namespace ZARV::Webp
