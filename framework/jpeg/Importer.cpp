#include "framework/jpeg/Importer.h"

#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"
#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"
#include "framework/jpeg/BlockReader.h"
#include "framework/jpeg/Headers.h"
#include "framework/jpeg/SourceWindow.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ZARV::Jpeg {

namespace {

void deserializeBigEndian(ReadStream& stream, Serializable& object)
{
    SwapEndianness serialization(new Deserializer(stream));
    object.serialize(serialization);
}

// The code of the next marker; fill bytes 0xFF before it are skipped. When
// searching, anything up to it is skipped, 0xFF 0x00 included.
std::uint8_t nextMarker(ReadStream& stream, bool searching)
{
    std::uint8_t code;
    if (searching) {
        do {
            do
                stream.read(&code, 1);
            while (code != 0xFF && !stream.atEnd());
            while (code == 0xFF && !stream.atEnd())
                stream.read(&code, 1);
        } while (code == 0x00 && !stream.atEnd());
        return code;
    }
    stream.read(&code, 1);
    if (code != 0xFF)
        formatError("Expected start of marker segment. ");
    while (code == 0xFF && !stream.atEnd())
        stream.read(&code, 1);
    return code;
}

// The same search over the bytes in memory: entropy-coded data left unread
// is passed over at the speed of memchr.
std::uint8_t searchMarker(SourceWindow& window)
{
    const std::uint8_t* bytes = window.data();
    const std::uint64_t end = window.size();
    std::uint64_t at = window.tell();
    std::uint8_t code = 0;
    do {
        const void* found = std::memchr(bytes + at, 0xFF, end - at);
        if (!found) {
            // Everything read, the last byte taken as the code.
            code = end > at ? bytes[end - 1] : code;
            at = end;
            break;
        }
        at = std::uint64_t(static_cast<const std::uint8_t*>(found) - bytes) + 1;
        code = 0xFF;
        while (code == 0xFF && at < end)
            code = bytes[at++];
    } while (code == 0x00 && at < end);
    window.seek(at);
    return code;
}

// Only a stream that knows its size can tell how much data may follow.
std::uint64_t bytesLeft(ReadStream& stream)
{
    auto* random = dynamic_cast<RandomReadStream*>(&stream);
    return random ? random->size() - random->tell() : ~std::uint64_t(0);
}

bool startsWith(const IncrementalBuffer& segment, const char* prefix, std::size_t length)
{
    return segment.size() >= length && std::memcmp(segment.constData(), prefix, length) == 0;
}

// Adobe's marker: "Adobe", version, two flag words, then the colour transform.
constexpr std::size_t ADOBE_BYTES = 12;
constexpr std::uint8_t ADOBE_UNTRANSFORMED = 0;
constexpr std::uint8_t ADOBE_YCCK = 2;

} // namespace

void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    ReadStream& source = input();
    const std::unique_ptr<SourceWindow> window = reference ? nullptr : SourceWindow::open(source);
    ReadStream& stream = window ? *window : source;
    BlockReader reader(reference);
    reader.entropy().setWindow(window.get());
    SwapEndianness lengths(new Deserializer(stream));
    IncrementalBuffer segment;
    FrameHeader frame;
    ScanHeader scan;
    QuantizationTable quantization;
    HuffmanTable huffman;
    bool searching = true;
    Exif::Block exif(nullptr, 0);
    // Without Adobe's marker three components are YCbCr and four are CMYK.
    std::int32_t adobeTransform = -1;

    for (;;) {
        if (stream.atEnd())
            formatError("Unexpected end of stream, no end of image segment detected. ");
        const std::uint8_t code = searching && window ? searchMarker(*window) : nextMarker(stream, searching);
        searching = false;

        if (code < 0xC0 || code == 0xFF)
            throw SupportException("JPEG marker " + hexadecimal(code, 0, "", HexLetters::lower));
        if (code == 0xD8)
            continue;
        if (code == 0xD9) {
            reader.finish(data, metadata);
            exif.describe(metadata);
            if (reader.reduction() != 0)
                metadata.set(Image::reductionKey, std::to_string(reader.reduction()));
            if (window)
                window->release();
            return;
        }

        std::uint16_t length = 0;
        lengths(length);
        if (length < 2)
            formatError("Segment length smaller than its length field. ");
        segment.setSize(length - 2u);
        stream.read(segment.data(), segment.size());
        ConstBufferStream payload(segment);

        switch (code) {
        case 0xC0:
        case 0xC1: // extended sequential: with 8-bit samples and Huffman codes it is baseline
        case 0xC2:
            deserializeBigEndian(payload, frame);
            if (!payload.atEnd())
                formatError("Frame header larger than expected. ");
            if (frame.precision != 8)
                throw SupportException("JPEG with other than 8-bit sample precision");
            if (frame.components.size() == 4)
                throw SupportException(adobeTransform == ADOBE_YCCK ? "YCCK JPEG pictures" : "CMYK JPEG pictures");
            if (frame.components.size() != 1 && frame.components.size() != 3)
                throw SupportException("JPEG with channels other than 1 or 3");
            Image::checkPictureSize(frame.samplesPerLine, frame.lines);
            if (reductionChoice) {
                const std::uint32_t orientation = exif.orientation() != 0 ? exif.orientation() : 1;
                reader.setReduction(std::min(3u, reductionChoice(frame.samplesPerLine, frame.lines, orientation)));
            }
            reader.startFrame(frame, code == 0xC2, bytesLeft(stream));
            break;
        case 0xC4:
            while (!payload.atEnd()) {
                deserializeBigEndian(payload, huffman);
                reader.entropy().installHuffmanTable(huffman);
            }
            break;
        case 0xDA:
            deserializeBigEndian(payload, scan);
            if (!payload.atEnd())
                formatError("Scan header larger than expected. ");
            // A mode that left the scan's data unread has the marker searched for.
            searching = !reader.decodeScan(stream, scan);
            break;
        case 0xDB:
            while (!payload.atEnd()) {
                deserializeBigEndian(payload, quantization);
                reader.installQuantizationTable(quantization);
            }
            break;
        case 0xDD: {
            std::uint16_t interval = 0;
            SwapEndianness(new Deserializer(payload))(interval);
            reader.entropy().setRestartInterval(interval);
            if (!payload.atEnd())
                formatError("Define restart interval segment larger than expected. ");
            break;
        }
        case 0xE1:
            if (startsWith(segment, "Exif\0\0", 6))
                exif = Exif::Block(segment.constData() + 6, segment.size() - 6);
            break;
        case 0xEE:
            if (startsWith(segment, "Adobe", 5) && segment.size() >= ADOBE_BYTES) {
                adobeTransform = segment.constData()[ADOBE_BYTES - 1];
                reader.setUntransformed(adobeTransform == ADOBE_UNTRANSFORMED);
            }
            break;
        default:
            if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE)
                break;
            throw SupportException("JPEG marker " + hexadecimal(code, 0, "", HexLetters::lower));
        }
    }
}

} // namespace ZARV::Jpeg
