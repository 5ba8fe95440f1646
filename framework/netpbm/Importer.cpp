#include "framework/netpbm/Importer.h"

#include "framework/core/Convert.h"
#include "framework/core/Exception.h"
#include "framework/image/ImageLayout.h"
#include "framework/image/PictureLimit.h"
#include "framework/netpbm/Failure.h"
#include "framework/netpbm/PamHeader.h"
#include "framework/netpbm/Whitespace.h"

#include <algorithm>

namespace ZARV::NetPbm {

namespace {

// Rows are read in pieces of this many bytes (whole bytes of a P4 row too),
// so that a header promising more than the stream holds fails on reading
// before it can claim the memory, even for a single row.
constexpr std::uint32_t rowPiece = 1u << 16;

bool endsToken(char byte) { return isWhitespace(byte) || byte == '#'; }

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A comment runs to the end of its line, or of the file.
void skipComment(ReadStream& stream)
{
    while (!stream.atEnd() && readByte(stream) != '\n') {
    }
}

// Skips whitespace and comments to the next byte of a plain sample; false
// at the end of the stream.
bool nextSampleByte(ReadStream& stream, char& byte)
{
    while (!stream.atEnd()) {
        byte = readByte(stream);
        if (byte == '#')
            skipComment(stream);
        else if (!isWhitespace(byte))
            return true;
    }
    return false;
}

void checkSample(std::uint32_t value, std::uint32_t maxval)
{
    if (value > maxval)
        fail("sample " + std::to_string(value) + " is above the maxval " + std::to_string(maxval));
}

std::string quoted(char byte)
{
    return byte >= ' ' && byte <= '~' ? std::string("'") + byte + "'" : "byte " + std::to_string(std::uint8_t(byte));
}

} // namespace

std::string Importer::readToken(ReadStream& stream)
{
    char byte = readByte(stream);
    while (endsToken(byte)) {
        if (byte == '#')
            stream.skipPast("\n", 1);
        byte = readByte(stream);
    }
    std::string token;
    for (; !endsToken(byte); byte = readByte(stream))
        token.push_back(byte);
    if (byte == '#')
        stream.skipPast("\n", 1);
    return token;
}

void Importer::readMeta(Image::Metadata& metadata)
{
    ReadStream& stream = input();
    char bytes[3];
    stream.read(bytes, 3);
    if (bytes[0] != 'P')
        fail("Data is not recognized as NetPBM.");
    if (!isWhitespace(bytes[2]))
        fail("Expected NetPBM magic number to end with whitespace.");
    const unsigned number = Text::convert<unsigned>(std::string(1, bytes[1]));
    if (number < 1 || number > 7)
        throw SupportException("PGM type " + std::string(bytes, 2));

    unsigned width, height, channels;
    const bool bitmap = number == 1 || number == 4;
    if (number == 7) {
        const PamHeader pam = readPamHeader(stream);
        width = pam.width;
        height = pam.height;
        channels = pam.depth;
        maxval = pam.maxval;
    } else {
        width = Text::convert<unsigned>(readToken(stream));
        height = Text::convert<unsigned>(readToken(stream));
        Image::checkPictureSize(width, height);
        channels = number == 3 || number == 6 ? 3 : 1;
        maxval = 1;
        if (!bitmap) {
            maxval = Text::convert<unsigned>(readToken(stream));
            if (maxval == 0 || maxval > 65535)
                fail("maxval " + std::to_string(maxval) + " is not from 1 to 65535");
        }
    }
    // Raw samples of the two full ranges go as they stand, all others scaled.
    const bool scaled = !bitmap && (number <= 3 || (maxval != 255 && maxval != 65535));
    levels.clear();
    if (scaled)
        for (std::uint32_t value = 0; value <= maxval; ++value)
            levels.push_back(std::uint8_t((value * 255 + maxval / 2) / maxval));
    const unsigned sampleBits = bitmap ? 1 : !scaled && maxval > 255 ? 16 : 8;

    header = Image::ImageMetadata(width, height, channels, channels * sampleBits);
    header.type.bigEndian = sampleBits == 16;
    header.format = channels >= 3 ? Image::ImageMetadata::Format::RGBA : Image::ImageMetadata::Format::INTENSITY;
    // One byte per bitmap pixel, so the framework's layout has whole bytes.
    header.pixelAlignment = bitmap ? 8 : 0;
    magic = number;
    headerRead = true;
    metadata.assign(header);
}

std::uint32_t Importer::dataSize() const
{
    const Image::ImageLayout layout(header);
    const std::uint64_t size = std::uint64_t(layout.bytesPerLine) * layout.height;
    if (size > 0xFFFFFFFFu)
        throw BoundException<std::uint64_t>(size, 0xFFFFFFFFu);
    return std::uint32_t(size);
}

std::uint32_t Importer::readPlainSample(ReadStream& stream)
{
    char byte;
    if (!nextSampleByte(stream, byte))
        fail("pixel data ends before the picture's last sample");
    // Bits need no whitespace between them.
    if (magic == 1) {
        if (byte != '0' && byte != '1')
            fail("plain bitmap holds " + quoted(byte) + " where a 0 or 1 belongs");
        return std::uint32_t(byte - '0');
    }
    if (!isDigit(byte))
        fail("plain sample starts with " + quoted(byte));
    // Held below a bound that no overflow reaches, for the message.
    std::uint32_t value = 0;
    for (;;) {
        value = std::min<std::uint32_t>(value * 10 + std::uint32_t(byte - '0'), 10000000);
        if (stream.atEnd())
            break;
        byte = readByte(stream);
        if (isDigit(byte))
            continue;
        if (byte == '#')
            skipComment(stream);
        else if (!isWhitespace(byte))
            fail("plain sample holds " + quoted(byte));
        break;
    }
    checkSample(value, maxval);
    return value;
}

void Importer::readScaledPiece(ReadStream& stream, std::uint8_t* target, std::uint32_t count)
{
    const std::uint32_t sampleBytes = maxval > 255 ? 2 : 1;
    scratch.resize(std::size_t(count) * sampleBytes);
    stream.read(scratch.data(), scratch.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t value =
            sampleBytes == 1 ? scratch[i] : std::uint32_t(scratch[2 * i]) << 8 | scratch[2 * i + 1];
        checkSample(value, maxval);
        target[i] = levels[value];
    }
}

void Importer::readPiece(ReadStream& stream, std::uint8_t* target, std::uint32_t count)
{
    if (magic <= 3) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t value = readPlainSample(stream);
            target[i] = magic == 1 ? std::uint8_t(value) : levels[value];
        }
        return;
    }
    if (!levels.empty()) {
        readScaledPiece(stream, target, count);
        return;
    }
    if (magic != 4) {
        // Samples are copied as they stand; the channel order of RGBA is the file's.
        stream.read(target, count);
        return;
    }
    std::uint8_t packed[rowPiece / 8];
    stream.read(packed, (count + 7) / 8);
    for (std::uint32_t x = 0; x < count; ++x)
        target[x] = (packed[x / 8] >> (7 - x % 8)) & 1;
}

void Importer::readRow(ReadStream& stream, std::uint8_t* row, std::uint32_t bytesPerLine)
{
    for (std::uint32_t done = 0; done < bytesPerLine; done += rowPiece)
        readPiece(stream, row + done, std::min(rowPiece, bytesPerLine - done));
}

void Importer::readData(DynamicBuffer& data)
{
    if (!headerRead)
        throw Migration::InsufficientMetaException("Meta data not provided before attempting to read data.");
    ReadStream& stream = input();
    const std::uint32_t size = dataSize();
    if (data.size() < size)
        throw SpaceException<std::uint32_t>(size, data.size());
    const std::uint32_t bytesPerLine = Image::ImageLayout(header).bytesPerLine;
    for (std::uint32_t y = header.height; bytesPerLine > 0 && y-- > 0;)
        readRow(stream, data.data(y * bytesPerLine), bytesPerLine);
    headerRead = false;
}

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    readMeta(metadata);
    ReadStream& stream = input();
    // Refuses sizes beyond 32 bits before any row is read.
    dataSize();
    const std::uint32_t bytesPerLine = Image::ImageLayout(header).bytesPerLine;
    // Pieces are appended as they arrive.
    data.setSize(0);
    headerRead = false;
    if (bytesPerLine == 0)
        return;
    for (std::uint32_t y = 0; y < header.height; ++y)
        for (std::uint32_t done = 0; done < bytesPerLine; done += rowPiece) {
            const std::uint32_t piece = std::min(rowPiece, bytesPerLine - done);
            readPiece(stream, data.grow(piece), piece);
        }
    // In place: a scratch row would be claimed even for a picture without rows.
    for (std::uint32_t top = 0; top < header.height / 2; ++top) {
        std::uint8_t* a = data.data(top * bytesPerLine);
        std::swap_ranges(a, a + bytesPerLine, data.data((header.height - 1 - top) * bytesPerLine));
    }
}

} // namespace ZARV::NetPbm
