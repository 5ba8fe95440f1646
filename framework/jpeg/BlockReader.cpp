#include "framework/jpeg/BlockReader.h"

#include "framework/core/Exception.h"
#include "framework/core/ParallelWork.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/ImageMetadata.h"
#include "framework/jpeg/ProgressiveDCTMode.h"
#include "framework/jpeg/Resampler.h"
#include "framework/jpeg/SequentialDCTMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ZARV::Jpeg {

namespace {

// Kernel arithmetic is single precision; only the cosine is taken in double.
constexpr float PI = 3.1415927f;
constexpr float INVERSE_SQRT2 = 0.70710677f;
// Where the processor has them, the inverse DCT uses wider vectors; they
// run the same single-precision products and sums, so no result changes.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// Adds each term's 64 weights times its value to the sums, term after term.
WIDE_VECTORS void sumTerms(const float* const terms[64], const float values[64], std::uint32_t count,
                           float sums[64])
{
    std::uint32_t n = 0;
    for (; n + 3 < count; n += 4) {
        const float *w0 = terms[n], *w1 = terms[n + 1], *w2 = terms[n + 2], *w3 = terms[n + 3];
        const float v0 = values[n], v1 = values[n + 1], v2 = values[n + 2], v3 = values[n + 3];
        for (std::uint32_t i = 0; i < 64; ++i)
            sums[i] = (((sums[i] + w0[i] * v0) + w1[i] * v1) + w2[i] * v2) + w3[i] * v3;
    }
    for (; n < count; ++n)
        for (std::uint32_t i = 0; i < 64; ++i)
            sums[i] += terms[n][i] * values[n];
}

// Smaller pictures are not worth a thread.
constexpr std::uint32_t ROWS_PER_THREAD = 256;

std::uint32_t zigzagIndex(std::uint32_t row, std::uint32_t column)
{
    const std::uint32_t d = row + column;
    if (d >= 8)
        return 63 - zigzagIndex(7 - row, 7 - column);
    return d * (d + 1) / 2 + ((d & 1) ? row : column);
}

// Pixels converted at a time, a fixed count the compiler can vectorize.
constexpr std::uint32_t CHUNK = 16;

// YCbCr to RGB for up to CHUNK pixels.
void convertChunk(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, std::uint32_t n,
                  std::uint8_t rgb[3][CHUNK])
{
    unsigned char y[CHUNK] = {}, cb[CHUNK] = {}, cr[CHUNK] = {};
    std::copy_n(luma, n, y);
    std::copy_n(blue, n, cb);
    std::copy_n(red, n, cr);
    for (std::uint32_t j = 0; j < CHUNK; ++j) {
        const float l = float(y[j]);
        const float u = float(cb[j]) - 128.0f;
        const float v = float(cr[j]) - 128.0f;
        rgb[0][j] = clampToByte(l + 1.402f * v);
        rgb[1][j] = clampToByte((l - 0.3441f * u) - 0.7141f * v);
        rgb[2][j] = clampToByte(l + 1.772f * u);
    }
}

} // namespace

void formatError(const std::string& detail)
{
    throw Migration::FormatException("jpeg", detail);
}

std::uint32_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    return std::uint32_t((value + divisor - 1) / divisor);
}

Size componentSize(Size imageSize, Size sampling, Size maxSampling)
{
    return {ceilDivide(std::uint64_t(imageSize.first) * sampling.first, maxSampling.first),
            ceilDivide(std::uint64_t(imageSize.second) * sampling.second, maxSampling.second)};
}

std::string hexadecimal(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

void resizePlane(Plane& plane, Size size)
{
    plane.resize(Tuple<2, unsigned>(size.first, size.second));
    plane.fill(0);
}

void BlockReader::ByteUnstuffer::read(void* destination, std::uint64_t count)
{
    auto* target = static_cast<std::uint8_t*>(destination);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t byte;
        stream->read(&byte, 1);
        if (byte == 0xFF) {
            std::uint8_t stuff;
            stream->read(&stuff, 1);
            if (stuff != 0x00)
                formatError("Expected stuff byte (0x00), got 0x" + hexadecimal(stuff));
        }
        target[i] = byte;
    }
}

BlockReader::BlockReader()
{
    for (std::uint32_t a = 0; a < 8; ++a) {
        const float ca = ((0.5f + float(a)) * PI) * 0.125f;
        for (std::uint32_t b = 0; b < 8; ++b) {
            const float cb = ((float(b) + 0.5f) * PI) * 0.125f;
            std::array<float, 64>& kernel = kernels[8 * a + b];
            for (std::uint32_t v = 0; v < 8; ++v) {
                const float cv = v == 0 ? INVERSE_SQRT2 : 1.0f;
                const float vertical = cv * float(std::cos(double(float(v) * ca)));
                for (std::uint32_t u = 0; u < 8; ++u) {
                    const float cu = u == 0 ? INVERSE_SQRT2 : 1.0f;
                    const float horizontal = float(std::cos(double(float(u) * cb))) * cu * 0.25f;
                    kernel[zigzagIndex(v, u)] = horizontal * vertical;
                    weights[zigzagIndex(v, u)][8 * a + b] = horizontal * vertical;
                }
            }
        }
    }
    bits.setSource(&unstuffer);
}

void BlockReader::installHuffmanTable(const HuffmanTable& table)
{
    Deflate::PrefixCode code;
    for (std::uint32_t length = 1; length <= 16; ++length)
        for (std::uint32_t i = 0; i < table.counts[length - 1]; ++i)
            code.entries.push_back({length, 0});
    if (code.entries.empty())
        formatError("Empty huffman table. ");
    // One more code after the table's own decodes to 0: a zero DC difference
    // or an end of block.
    code.entries.push_back({code.entries.back().length, 0});
    code.assignCodes();
    if (table.destination() >= 4)
        throw BoundException<unsigned int>(table.destination(), 4);
    if (table.tableClass() >= 2)
        throw BoundException<unsigned int>(table.tableClass(), 2);
    HuffmanSlot& slot = table.tableClass() == 0 ? dcSlots[table.destination()] : acSlots[table.destination()];
    slot.defined = false;
    if (!slot.tree.build(code))
        formatError("Huffman table codes exceed the code space. ");
    slot.lookup.build(code);
    slot.values = table.values;
    slot.values.push_back(0);
    if (table.tableClass() == 1)
        slot.lookup.buildCoefficients(slot.values);
    slot.defined = true;
}

void BlockReader::installQuantizationTable(const QuantizationTable& table)
{
    if (table.destination() >= 4)
        throw BoundException<unsigned int>(table.destination(), 4);
    QuantizationSlot& slot = quantizationSlots[table.destination()];
    slot.precisionAndDestination = table.precisionAndDestination;
    std::copy(std::begin(table.values), std::end(table.values), slot.values);
    slot.defined = true;
}

void BlockReader::startFrame(const FrameHeader& frame, bool progressive, std::uint64_t bytesLeft)
{
    const std::uint32_t count = std::uint32_t(frame.components.size());
    // A single component is one block per MCU whatever its header says.
    std::uint32_t hMax = 1, vMax = 1;
    std::uint32_t blocks = count == 1 ? 1 : 0;
    for (const FrameHeader::ImageComponent& component : frame.components) {
        if (component.quantization >= 4)
            throw BoundException<unsigned int>(component.quantization, 4);
        if (count == 1)
            continue;
        if (component.horizontal() == 0 || component.vertical() == 0)
            formatError("Sampling factor of 0 in frame header. ");
        hMax = std::max(hMax, component.horizontal());
        vMax = std::max(vMax, component.vertical());
        blocks += component.horizontal() * component.vertical();
    }
    if (frame.samplesPerLine == 0 || frame.lines == 0)
        throw SupportException("JPEG with zero lines or samples per line");
    // Every buffer size is 32-bit: the decoded image must fit one.
    const std::uint64_t imageBytes = std::uint64_t(frame.samplesPerLine) * frame.lines * count;
    if (imageBytes > 0xFFFFFFFFu)
        throw SpaceException<std::uint64_t>(imageBytes, 0xFFFFFFFFu);

    // Every block costs at least one bit (its DC code) in every kind of
    // frame, so a header that promises more blocks than the data left can
    // hold is refused before its planes or coefficients are allocated.
    const Size size{frame.samplesPerLine, frame.lines};
    std::uint64_t frameBlocks = 0;
    for (const FrameHeader::ImageComponent& component : frame.components) {
        const Size sampling = count == 1 ? Size{1, 1} : Size{component.horizontal(), component.vertical()};
        const Size samples = componentSize(size, sampling, {hMax, vMax});
        frameBlocks += std::uint64_t(ceilDivide(samples.first, 8)) * ceilDivide(samples.second, 8);
    }
    if ((frameBlocks + 7) / 8 > bytesLeft)
        formatError("Frame has more blocks than the data left can hold. ");

    if (progressive)
        mode = std::make_unique<ProgressiveDCTMode>(*this);
    else
        mode = std::make_unique<SequentialDCTMode>(*this);
    imageWidth = frame.samplesPerLine;
    imageHeight = frame.lines;
    components = count;
    mcuColumns = ceilDivide(imageWidth, 8 * hMax);
    mcuRows = ceilDivide(imageHeight, 8 * vMax);
    blocksPerMCU = blocks;
    mode->setImage(size);
    for (std::uint32_t i = 0; i < count; ++i) {
        const FrameHeader::ImageComponent& component = frame.components[i];
        const Size sampling = count == 1 ? Size{1, 1} : Size{component.horizontal(), component.vertical()};
        mode->addComponent(i, component.identifier, size, sampling, {hMax, vMax});
        componentQuantization[i] = component.quantization;
    }
}

bool BlockReader::decodeScan(ReadStream& source, const ScanHeader& scan)
{
    if (!mode)
        formatError("Scan before frame header. ");
    stream = &source;
    unstuffer.setStream(&source);
    bits.discard();
    std::fill(std::begin(predictors), std::end(predictors), 0);
    blockCounter = 0;
    expectedRestart = 0;
    const bool whole = mode->decodeScan(scan);
    bits.release();
    return whole;
}

void BlockReader::finish(DynamicBuffer& data, Image::Metadata& metadata)
{
    if (!mode)
        formatError("End of image before frame header. ");
    mode->finish(data, metadata);
}

const BlockReader::HuffmanSlot& BlockReader::dcSlot(std::uint32_t index) const
{
    if (index >= 4)
        throw BoundException<unsigned int>(index, 4);
    return dcSlots[index];
}

const BlockReader::HuffmanSlot& BlockReader::acSlot(std::uint32_t index) const
{
    if (index >= 4)
        throw BoundException<unsigned int>(index, 4);
    return acSlots[index];
}

std::uint8_t BlockReader::walkTree(const HuffmanSlot& slot)
{
    if (!slot.defined)
        throw UninitializedException("JPEG huffman table");
    const std::uint32_t index = slot.tree.decode(bits);
    if (index == Deflate::PrefixTree::EMPTY)
        formatError("Invalid huffman code encountered. ");
    return slot.values[index];
}

std::int32_t BlockReader::decodeDC(std::uint32_t component, const HuffmanSlot& slot)
{
    const std::uint32_t s = decode(slot);
    if (s > 11)
        formatError("More than 11 DC extend bits encountered. ");
    const std::int32_t difference = s == 0 ? 0 : extend(receive(s), s);
    predictors[component] = std::int32_t(std::uint32_t(predictors[component]) + std::uint32_t(difference));
    return predictors[component];
}

void BlockReader::checkRestart()
{
    if (restartInterval != 0 && std::uint64_t(blockCounter) == std::uint64_t(restartInterval) * blocksPerMCU) {
        bits.release();
        std::uint8_t byte;
        stream->read(&byte, 1);
        if (byte != 0xFF)
            formatError("Expected marker. ");
        stream->read(&byte, 1);
        if (byte < 0xD0 || byte > 0xD7)
            formatError("Expected reset marker, got 0x" + hexadecimal(byte));
        const std::uint32_t number = byte - 0xD0u;
        if (number != expectedRestart)
            formatError("Expected reset count " + std::to_string(expectedRestart) + ", got " + std::to_string(number));
        bits.discard();
        std::fill(std::begin(predictors), std::end(predictors), 0);
        expectedRestart = (expectedRestart + 1) & 7;
        blockCounter = 0;
    }
    ++blockCounter;
}

void BlockReader::decodeBlock(std::uint32_t component, const HuffmanSlot& dc, const HuffmanSlot& ac,
                              std::int16_t coefficients[64])
{
    coefficients[0] = std::int16_t(decodeDC(component, dc));
    // Zeros first; runs, ZRL and the end of block then only move on.
    std::fill_n(coefficients + 1, 63, std::int16_t(0));
    std::uint32_t k = 1;
    while (k < 64) {
        // Short codes with their value bits in one lookup, as the general
        // path below would take them apart.
        std::int16_t value;
        std::uint32_t run;
        if (decodeShortCoefficient(ac, value, run)) {
            if (k + run > 63)
                formatError("AC coefficient beyond the end of the block. ");
            k += run;
            coefficients[k] = value;
            ++k;
            continue;
        }
        const std::uint32_t rs = decode(ac);
        const std::uint32_t r = rs >> 4, s = rs & 15;
        if (s != 0) {
            if (s > 10)
                formatError("More than " + std::to_string(10) + " AC extend bits encountered. ");
            if (k + r > 63)
                formatError("AC coefficient beyond the end of the block. ");
            k += r;
            coefficients[k] = std::int16_t(extend(receive(s), s));
            ++k;
        } else if (r == 15) {
            if (k + 16 > 64)
                formatError("AC coefficient beyond the end of the block. ");
            k += 16;
        } else {
            const std::uint32_t run = (1u << r) + receive(r);
            if (run > 1)
                formatError("Encountered larger than EOB0 in sequential mode. ");
            break;
        }
    }
}

const BlockReader::QuantizationSlot& BlockReader::quantization(std::uint32_t component) const
{
    const QuantizationSlot& table = quantizationSlots[componentQuantization[component]];
    if (!table.defined)
        throw UninitializedException("JPEG quantization table");
    return table;
}

void BlockReader::idctBlock(Plane& plane, Size origin, std::uint32_t component, std::int16_t coefficients[64]) const
{
    transformBlock(plane, origin, quantization(component), coefficients);
}

void BlockReader::transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                 std::int16_t coefficients[64]) const
{
    std::uint8_t sampleBytes[64];
    if (reference) {
        float coefficientValues[64];
        for (std::uint32_t k = 0; k < 64; ++k) {
            coefficients[k] = std::int16_t(coefficients[k] * table.values[k]);
            coefficientValues[k] = float(coefficients[k]);
        }
        for (std::uint32_t i = 0; i < 64; ++i) {
            const std::array<float, 64>& kernel = kernels[i];
            float sum = 0.0f;
            for (std::uint32_t k = 0; k < 64; ++k)
                sum += kernel[k] * coefficientValues[k];
            sampleBytes[i] = clampToByte(sum + 128.5f);
        }
    } else {
        // The same sums in the same order without the zero terms: their
        // products are ±0, which leave a non-zero sum as it is and a zero
        // sum +0 (it starts +0, and x + -x is +0), so no bit changes. Runs
        // of four zero coefficients are passed over in one test; terms are
        // then added four at a time, still in order.
        const float* terms[64];
        float values[64];
        std::uint32_t count = 0;
        for (std::uint32_t group = 0; group < 64; group += 4) {
            std::uint64_t four;
            std::memcpy(&four, coefficients + group, sizeof four);
            if (four == 0)
                continue;
            for (std::uint32_t k = group; k < group + 4; ++k)
                if (coefficients[k] != 0) {
                    terms[count] = weights[k].data();
                    values[count++] = float(std::int16_t(coefficients[k] * table.values[k]));
                }
        }
        alignas(16) float sums[64] = {};
        sumTerms(terms, values, count, sums);
        for (std::uint32_t i = 0; i < 64; ++i)
            sampleBytes[i] = clampToByte(sums[i] + 128.5f);
    }
    const std::uint32_t width = plane.dimensions()[0], height = plane.dimensions()[1];
    const std::uint32_t rows = origin.second < height ? std::min(8u, height - origin.second) : 0;
    const std::uint32_t columns = origin.first < width ? std::min(8u, width - origin.first) : 0;
    for (std::uint32_t y = 0; y < rows; ++y)
        std::copy_n(sampleBytes + 8 * y, columns, plane.data() + std::size_t(origin.second + y) * width + origin.first);
}

void BlockReader::deliver(const Plane* const planes[3], DynamicBuffer& data, Image::Metadata& metadata) const
{
    const std::uint32_t channels = components == 1 ? 1 : 3;
    Image::ImageMetadata image(imageWidth, imageHeight, channels, 8 * channels);
    const Image::ImageLayout layout(image);
    data.setSize(layout.bytesPerLine * imageHeight);
    // The buffer holds the picture bottom row first.
    std::uint8_t* const bytes = data.data();
    auto line = [&](std::uint32_t y) { return bytes + std::size_t(imageHeight - 1 - y) * layout.bytesPerLine; };
    if (channels == 1) {
        const Plane& gray = *planes[0];
        for (std::uint32_t y = 0; y < imageHeight; ++y)
            std::copy_n(gray.data() + std::size_t(y) * imageWidth, imageWidth, line(y));
    } else {
        // Rows are independent; each range resamples its own. The layout is
        // copied in, as byte stores could otherwise alias it.
        parallelRanges(imageHeight, ROWS_PER_THREAD, [&](std::uint32_t first, std::uint32_t end) {
            const std::uint32_t r = layout.channelOrder[0], g = layout.channelOrder[1], b = layout.channelOrder[2];
            const std::uint32_t step = layout.bytesPerPixel;
            Resampler luma(*planes[0], imageWidth, imageHeight);
            Resampler blue(*planes[1], imageWidth, imageHeight);
            Resampler red(*planes[2], imageWidth, imageHeight);
            for (std::uint32_t y = first; y < end; ++y) {
                const unsigned char* lumaRow = luma.row(y);
                const unsigned char* blueRow = blue.row(y);
                const unsigned char* redRow = red.row(y);
                std::uint8_t* pixel = line(y);
                for (std::uint32_t x = 0; x < imageWidth; x += CHUNK) {
                    const std::uint32_t n = std::min(CHUNK, imageWidth - x);
                    std::uint8_t rgb[3][CHUNK] = {};
                    if (untransformed) {
                        std::copy_n(lumaRow + x, n, rgb[0]);
                        std::copy_n(blueRow + x, n, rgb[1]);
                        std::copy_n(redRow + x, n, rgb[2]);
                    } else {
                        convertChunk(lumaRow + x, blueRow + x, redRow + x, n, rgb);
                    }
                    for (std::uint32_t j = 0; j < n; ++j, pixel += step) {
                        pixel[r] = rgb[0][j];
                        pixel[g] = rgb[1][j];
                        pixel[b] = rgb[2][j];
                    }
                }
            }
        });
    }
    metadata.assign(image);
}

} // namespace ZARV::Jpeg
