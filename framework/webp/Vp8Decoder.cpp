#include "framework/webp/Vp8Decoder.h"

#include "framework/core/ParallelWork.h"
#include "framework/webp/Failure.h"
#include "framework/webp/Vp8Coefficients.h"
#include "framework/webp/Vp8FrameHeader.h"
#include "framework/webp/Vp8IntraPredictor.h"
#include "framework/webp/Vp8LoopFilter.h"
#include "framework/webp/Vp8Transform.h"
#include "framework/webp/Vp8Upsampler.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ZARV::Webp {

namespace {

// Planes keep a border: a row above of 127, a column left of 129, and room
// on the right for the pixels above and right of the last macroblock.
constexpr std::ptrdiff_t BORDER = 8;

// A window of the plane's rows of blocks, from block row `first` on.
struct Plane {
    Plane(std::uint32_t blocksAcross, std::uint32_t blocksDown, std::uint32_t blockSize)
        : stride(std::ptrdiff_t(blocksAcross) * blockSize + 2 * BORDER), rows(std::size_t(blocksDown) * blockSize + 1),
          // Left uninitialised: decoding writes every pixel before it is read.
          pixels(new std::uint8_t[std::size_t(stride) * rows])
    {
        std::memset(pixels.get(), 127, std::size_t(stride));
        for (std::size_t row = 1; row < rows; ++row)
            pixels[row * stride + BORDER - 1] = 129;
    }
    // The top-left pixel of the block at (x, y) in blocks of `size`, y within the window.
    std::uint8_t* at(std::uint32_t x, std::uint32_t y, std::uint32_t size)
    {
        return pixels.get() + (std::size_t(y - first) * size + 1) * stride + BORDER + std::size_t(x) * size;
    }
    // Moves the window on to start at block row `from`, keeping the rows from there on.
    void moveTo(std::uint32_t from, std::uint32_t end, std::uint32_t size)
    {
        std::memmove(at(0, first, size) - BORDER, at(0, from, size) - BORDER, std::size_t(end - from) * size * stride);
        first = from;
    }
    std::ptrdiff_t stride;
    std::size_t rows;
    std::unique_ptr<std::uint8_t[]> pixels;
    std::uint32_t first = 0;
};

// Macroblock rows handed from one stage to the next at a time: enough that
// starting the stages' threads costs little.
constexpr std::uint32_t ROWS_PER_TASK = 2;
// Macroblock rows the planes hold at a time. When the next batch would not
// fit, the stages are let finish and the window moves on, keeping the three
// rows that filtering and conversion still read.
constexpr std::uint32_t WINDOW_ROWS = 24, KEPT_ROWS = 3;
// Picture rows converted to RGB at a time.
constexpr std::uint32_t CONVERTED_ROWS = 8;

// The 4 × 4 mode each whole-block luma mode counts as for its neighbours.
constexpr SubblockMode IMPLIED_SUBBLOCK_MODE[4] = {B_DC, B_VE, B_HE, B_TM};

BlockMode readLumaMode(BooleanDecoder& bits)
{
    if (!bits.bit(145))
        return SUBBLOCKS;
    if (!bits.bit(156))
        return bits.bit(163) ? V_PRED : DC_PRED;
    return bits.bit(128) ? TM_PRED : H_PRED;
}

BlockMode readChromaMode(BooleanDecoder& bits)
{
    if (!bits.bit(142))
        return DC_PRED;
    if (!bits.bit(114))
        return V_PRED;
    return bits.bit(183) ? TM_PRED : H_PRED;
}

SubblockMode readSubblockMode(BooleanDecoder& bits, const std::uint8_t* p)
{
    if (!bits.bit(p[0]))
        return B_DC;
    if (!bits.bit(p[1]))
        return B_TM;
    if (!bits.bit(p[2]))
        return B_VE;
    if (!bits.bit(p[3])) {
        if (!bits.bit(p[4]))
            return B_HE;
        return bits.bit(p[5]) ? B_VR : B_RD;
    }
    if (!bits.bit(p[6]))
        return B_LD;
    if (!bits.bit(p[7]))
        return B_VL;
    return bits.bit(p[8]) ? B_HU : B_HD;
}

std::uint32_t readSegment(BooleanDecoder& bits, const std::uint8_t p[3])
{
    return bits.bit(p[0]) ? 2 + bits.bit(p[2]) : bits.bit(p[1]);
}

class FrameDecoder {
public:
    explicit FrameDecoder(Vp8Frame& frame);
    void decode(const Vp8Rows& rows);

private:
    struct Macroblock {
        BlockMode luma, chroma;
        SubblockMode subblocks[16];
        std::uint32_t segment;
        bool skip;
    };

    // Rows of macroblocks as read from the partitions, for reconstruction.
    struct ParsedRows {
        std::vector<Macroblock> macroblocks;
        std::vector<MacroblockCoefficients> coefficients; // all zeros between uses
    };

    void readModes(Macroblock& mb, std::uint32_t x);
    // Row y goes to or comes from the macroblocks from `at` on.
    void parseRow(std::uint32_t y, ParsedRows& rows, std::size_t at);
    void reconstructRow(std::uint32_t y, ParsedRows& rows, std::size_t at);
    void reconstruct(const Macroblock& mb, MacroblockCoefficients& coefficients, std::uint32_t x, std::uint32_t y);
    void filterRow(std::uint32_t y);
    // Lets every stage finish, then starts the planes' window at block row `from`.
    void moveWindow(std::uint32_t from, std::uint32_t end);

    Vp8Frame& frame;
    const Vp8FrameHeader& header;
    std::uint32_t blocksAcross, blocksDown;
    Plane luma, u, v;
    Vp8CoefficientReader coefficientReader;
    Vp8Dequantizer dequantizers[SEGMENTS];
    Vp8FilterStrength strengths[SEGMENTS][2]; // without and with 4 × 4 modes
    bool filtering;

    std::vector<SubblockMode> modesAbove;
    SubblockMode modesLeft[4];
    std::vector<TokenContext> tokensAbove;
    TokenContext tokensLeft;
    ParsedRows parsed[2];
    // The filter strength of each macroblock of the window's rows, by row
    // modulo the window: filtering is never a window behind the partitions.
    std::vector<Vp8FilterStrength> macroblockStrengths;
};

FrameDecoder::FrameDecoder(Vp8Frame& frame)
    : frame(frame), header(frame.header), blocksAcross((header.width + 15) / 16), blocksDown((header.height + 15) / 16),
      luma(blocksAcross, std::min(blocksDown, WINDOW_ROWS), 16), u(blocksAcross, std::min(blocksDown, WINDOW_ROWS), 8),
      v(blocksAcross, std::min(blocksDown, WINDOW_ROWS), 8), coefficientReader(header.coefficients),
      modesAbove(4 * blocksAcross, B_DC), tokensAbove(blocksAcross)
{
    // The frame's filter level of 0 turns filtering off whatever the
    // segments and deltas say. A segment's quantizer index and filter level
    // are clamped only once the deltas are added, as libwebp does.
    filtering = header.filterLevel != 0;
    for (std::uint32_t s = 0; s < SEGMENTS; ++s) {
        std::int32_t q = header.quantizer, level = std::int32_t(header.filterLevel);
        if (header.segmentation) {
            q = header.segmentQuantizer[s] + (header.segmentValuesAbsolute ? 0 : q);
            level = header.segmentFilterLevel[s] + (header.segmentValuesAbsolute ? 0 : level);
        }
        dequantizers[s] = makeDequantizer(header, q);
        for (std::uint32_t subblocks = 0; subblocks < 2; ++subblocks) {
            std::int32_t adjusted = level;
            if (header.filterDeltas)
                adjusted += header.intraFilterDelta + (subblocks ? header.subblockFilterDelta : 0);
            strengths[s][subblocks] =
                makeFilterStrength(std::uint32_t(std::clamp(adjusted, 0, 63)), header.sharpness, subblocks);
        }
    }
    std::fill(std::begin(modesLeft), std::end(modesLeft), B_DC);
    for (ParsedRows& rows : parsed) {
        rows.macroblocks.resize(std::size_t(ROWS_PER_TASK) * blocksAcross);
        rows.coefficients.resize(std::size_t(ROWS_PER_TASK) * blocksAcross);
    }
    macroblockStrengths.resize(std::size_t(blocksAcross) * std::min(blocksDown, WINDOW_ROWS));
}

void FrameDecoder::readModes(Macroblock& mb, std::uint32_t x)
{
    BooleanDecoder& bits = frame.modes;
    mb.segment = header.segmentMap ? readSegment(bits, header.segmentProbabilities) : 0;
    mb.skip = header.skipFlags && bits.bit(header.skipProbability);
    mb.luma = readLumaMode(bits);
    SubblockMode* above = &modesAbove[4 * x];
    if (mb.luma == SUBBLOCKS) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t row = i / 4, column = i % 4;
            const SubblockMode a = row ? mb.subblocks[i - 4] : above[column];
            const SubblockMode l = column ? mb.subblocks[i - 1] : modesLeft[row];
            mb.subblocks[i] = readSubblockMode(bits, SUBBLOCK_MODE_PROBABILITIES[a][l]);
        }
        for (std::uint32_t i = 0; i < 4; ++i) {
            above[i] = mb.subblocks[12 + i];
            modesLeft[i] = mb.subblocks[4 * i + 3];
        }
    } else {
        const SubblockMode implied = IMPLIED_SUBBLOCK_MODE[mb.luma];
        std::fill(above, above + 4, implied);
        std::fill(std::begin(modesLeft), std::end(modesLeft), implied);
    }
    mb.chroma = readChromaMode(bits);
}

// Adds a block's residual: the whole inverse DCT where it has more than a
// DC coefficient, and clears the coefficients for the next macroblock.
void addResidual(std::int16_t block[16], std::uint32_t end, std::uint8_t* pixels, std::ptrdiff_t stride)
{
    if (end > 1) {
        addInverseDct(block, pixels, stride);
        std::memset(block, 0, 16 * sizeof(std::int16_t));
    } else if (block[0] != 0) {
        addInverseDc(block[0], pixels, stride);
        block[0] = 0;
    }
}

void FrameDecoder::reconstruct(const Macroblock& mb, MacroblockCoefficients& coefficients, std::uint32_t x,
                               std::uint32_t y)
{
    std::uint8_t* lumaPixels = luma.at(x, y, 16);
    const std::ptrdiff_t ls = luma.stride;
    if (mb.luma == SUBBLOCKS) {
        // The right column's blocks below the first row take the pixels
        // above and right of the macroblock, as the ones right of them are
        // not decoded yet.
        const std::uint8_t* aboveRight = lumaPixels - ls + 16;
        for (std::uint32_t i = 0; i < 16; ++i) {
            std::uint8_t* pixels = lumaPixels + (i / 4) * 4 * ls + (i % 4) * 4;
            predictSubblock(mb.subblocks[i], pixels, ls, i % 4 == 3 ? aboveRight : pixels - ls + 4);
            addResidual(coefficients.blocks[i], coefficients.ends[i], pixels, ls);
        }
    } else {
        predictBlock(mb.luma, 16, lumaPixels, ls, y > 0, x > 0);
        for (std::uint32_t i = 0; i < 16; ++i)
            addResidual(coefficients.blocks[i], coefficients.ends[i], lumaPixels + (i / 4) * 4 * ls + (i % 4) * 4, ls);
    }
    Plane* chroma[2] = {&u, &v};
    for (std::uint32_t c = 0; c < 2; ++c) {
        std::uint8_t* pixels = chroma[c]->at(x, y, 8);
        const std::ptrdiff_t cs = chroma[c]->stride;
        predictBlock(mb.chroma, 8, pixels, cs, y > 0, x > 0);
        for (std::uint32_t i = 0; i < 4; ++i)
            addResidual(coefficients.blocks[16 + 4 * c + i], coefficients.ends[16 + 4 * c + i],
                        pixels + (i / 2) * 4 * cs + (i % 2) * 4, cs);
    }
}

void FrameDecoder::filterRow(std::uint32_t y)
{
    const Vp8FilterStrength* row = &macroblockStrengths[std::size_t(y % WINDOW_ROWS) * blocksAcross];
    for (std::uint32_t x = 0; x < blocksAcross; ++x)
        filterMacroblock(row[x], header.simpleFilter, luma.at(x, y, 16), luma.stride, u.at(x, y, 8), v.at(x, y, 8),
                         u.stride, x > 0, y > 0);
}

void FrameDecoder::decode(const Vp8Rows& rows)
{
    // Four stages on four threads, each some rows of macroblocks behind the
    // one before: reading the partitions, reconstruction, loop filtering and
    // conversion to RGB. Row y is filtered once row y + 1 is reconstructed,
    // as intra prediction reads unfiltered pixels. Once it is, the rows above
    // it are final but for the top three luma and chroma rows, which the
    // next row's filtering changes; as conversion also needs the chroma row
    // below each pair, it stops 7 rows short of row y.
    // Declared first, as the stages that use it are joined when they go.
    std::vector<std::uint8_t> rgb(std::size_t(header.width) * CONVERTED_ROWS * 3);
    BackgroundWork reconstruction, loopFilter, conversion;
    std::uint32_t filterStarted = 0, converted = 0;
    const auto convertUpTo = [&](std::uint32_t end) {
        if (end <= converted)
            return;
        const Vp8Planes planes{luma.at(0, luma.first, 16),
                               u.at(0, u.first, 8),
                               v.at(0, v.first, 8),
                               luma.stride,
                               u.stride,
                               header.width,
                               header.height,
                               16 * luma.first};
        conversion.start([&rows, &rgb, planes, begin = converted, end] {
            for (std::uint32_t row = begin; row < end; row += CONVERTED_ROWS) {
                const std::uint32_t last = std::min(end, row + CONVERTED_ROWS);
                convertToRgb(planes, row, last, rgb.data());
                for (std::uint32_t r = row; r < last; ++r)
                    rows(rgb.data() + std::size_t(r - row) * planes.width * 3);
            }
        });
        converted = end;
    };
    // Filters the rows up to `end` after those started before, which are
    // filtered once this returns.
    const auto filterUpTo = [&](std::uint32_t end) {
        loopFilter.start([this, begin = filterStarted, end] {
            for (std::uint32_t y = begin; filtering && y < end; ++y)
                filterRow(y);
        });
        if (filterStarted > 0)
            convertUpTo(std::min(header.height, 16 * (filterStarted - 1) + 9));
        filterStarted = end;
    };
    for (std::uint32_t first = 0, batch = 0; first < blocksDown; first += ROWS_PER_TASK, ++batch) {
        const std::uint32_t end = std::min(blocksDown, first + ROWS_PER_TASK);
        if (end - luma.first > WINDOW_ROWS) {
            // Every row before `first` - 1 is filtered, all but the rows'
            // last 7 converted, as they would be once this batch started.
            reconstruction.wait();
            filterUpTo(first - 1);
            loopFilter.wait();
            convertUpTo(std::min(header.height, 16 * (filterStarted - 1) + 9));
            conversion.wait();
            moveWindow(first - KEPT_ROWS, first);
        }
        ParsedRows& parsedRows = parsed[batch % 2];
        for (std::uint32_t y = first; y < end; ++y)
            parseRow(y, parsedRows, (y - first) * blocksAcross);
        // Returns once the rows before are reconstructed, so that all but
        // the last of them can be filtered and the other batch reused.
        reconstruction.start([this, first, end, &parsedRows] {
            for (std::uint32_t y = first; y < end; ++y)
                reconstructRow(y, parsedRows, (y - first) * blocksAcross);
        });
        if (first >= 2)
            filterUpTo(first - 1);
    }
    reconstruction.wait();
    filterUpTo(blocksDown);
    loopFilter.wait();
    convertUpTo(header.height);
    conversion.wait();
}

void FrameDecoder::moveWindow(std::uint32_t from, std::uint32_t end)
{
    luma.moveTo(from, end, 16);
    u.moveTo(from, end, 8);
    v.moveTo(from, end, 8);
}

void FrameDecoder::parseRow(std::uint32_t y, ParsedRows& rows, std::size_t at)
{
    BooleanDecoder& bits = frame.tokens[y % header.partitionCount];
    tokensLeft = TokenContext();
    std::fill(std::begin(modesLeft), std::end(modesLeft), B_DC);
    Vp8FilterStrength* rowStrengths = &macroblockStrengths[std::size_t(y % WINDOW_ROWS) * blocksAcross];
    for (std::uint32_t x = 0; x < blocksAcross; ++x) {
        Macroblock& mb = rows.macroblocks[at + x];
        MacroblockCoefficients& coefficients = rows.coefficients[at + x];
        readModes(mb, x);
        bool tokens = false;
        if (!mb.skip) {
            tokens = coefficientReader.read(bits, mb.luma != SUBBLOCKS, dequantizers[mb.segment], tokensAbove[x],
                                            tokensLeft, coefficients);
        } else {
            TokenContext& above = tokensAbove[x];
            const std::uint8_t keepY2 = above.y2, keepLeftY2 = tokensLeft.y2;
            above = TokenContext();
            tokensLeft = TokenContext();
            // A macroblock without Y2 leaves the Y2 context as it was.
            if (mb.luma == SUBBLOCKS) {
                above.y2 = keepY2;
                tokensLeft.y2 = keepLeftY2;
            }
            std::fill(std::begin(coefficients.ends), std::end(coefficients.ends), std::uint8_t(0));
        }
        rowStrengths[x] = strengths[mb.segment][mb.luma == SUBBLOCKS];
        rowStrengths[x].innerEdges |= tokens;
    }
    // What the partitions lack is not made up: libwebp refuses such data too.
    if (bits.exhausted() || frame.modes.exhausted())
        fail("lossy data ends early");
}

void FrameDecoder::reconstructRow(std::uint32_t y, ParsedRows& rows, std::size_t at)
{
    if (y > 0) {
        // Right of the last macroblock the row above repeats its last pixel.
        std::uint8_t* aboveEnd = luma.at(blocksAcross, y, 16) - luma.stride;
        std::memset(aboveEnd, aboveEnd[-1], 4);
    }
    for (std::uint32_t x = 0; x < blocksAcross; ++x)
        reconstruct(rows.macroblocks[at + x], rows.coefficients[at + x], x, y);
}

} // namespace

void decodeVp8Rows(const std::uint8_t* data, std::size_t size, const Vp8Rows& rows)
{
    Vp8Frame frame = readVp8Frame(data, size);
    FrameDecoder(frame).decode(rows);
}

Vp8Picture decodeVp8(const std::uint8_t* data, std::size_t size)
{
    Vp8Picture picture;
    const Vp8Frame frame = readVp8Frame(data, size);
    picture.width = frame.header.width;
    picture.height = frame.header.height;
    picture.rgb.reserve(std::size_t(picture.width) * picture.height * 3);
    decodeVp8Rows(data, size, [&](const std::uint8_t* rgb) {
        picture.rgb.insert(picture.rgb.end(), rgb, rgb + std::size_t(picture.width) * 3);
    });
    return picture;
}

} // namespace ZARV::Webp
