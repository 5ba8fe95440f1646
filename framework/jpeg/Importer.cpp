/*
 * Walks a JPEG from marker to marker until the end of the image, then has the block reader deliver
 * the picture and adds the metadata. Each segment is loaded whole and parsed in memory; tables,
 * frame and scan headers go on to the block reader, which is given the stream itself for the scan
 * data. Tables and application segments are applied as they come, so their place before a frame or
 * scan matters.
 */
#include "framework/jpeg/Importer.h"

#include "framework/core/Exception.h"
#include "framework/core/Hexadecimal.h"
#include "framework/exif/Block.h"
#include "framework/image/ImageMetadata.h"
#include "framework/image/PictureLimit.h"
#include "framework/jpeg/BlockReader.h"
#include "framework/jpeg/Failure.h"
#include "framework/jpeg/Headers.h"
#include "framework/jpeg/Marker.h"
#include "framework/stream/BufferStream.h"
#include "framework/stream/SourceWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>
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
        // Bytes 12 FF 00 FF FF D9 give D9: the FF 00 pair is data and sends the outer loop on. At
        // the end of the stream the last byte read is returned as the code.
        do {
            do
                stream.read(&code, 1);
            while (code != Marker::PREFIX && !stream.atEnd());
            while (code == Marker::PREFIX && !stream.atEnd())
                stream.read(&code, 1);
        } while (code == Marker::STUFFING && !stream.atEnd());
        return code;
    }
    stream.read(&code, 1);
    if (code != Marker::PREFIX)
        formatError("Expected start of marker segment. ");
    // If the stream ends within fill bytes, 0xFF is returned, which SegmentWalk::read() refuses.
    while (code == Marker::PREFIX && !stream.atEnd())
        stream.read(&code, 1);
    return code;
}

// The same search over the bytes in memory: entropy-coded data left unread
// is passed over at the speed of memchr.
std::uint8_t searchMarker(SourceWindow& window)
{
    const std::uint64_t end = window.size();
    std::uint64_t at = window.tell();
    std::uint8_t code = 0;
    do {
        const std::uint64_t from = at;
        const void* found = nullptr;
        while (!found && at < end) {
            const std::uint8_t* bytes;
            // span() gives the bytes in memory from `at`; either all of them are passed over or
            // `at` ends just behind the 0xFF.
            const std::uint64_t resident = window.span(at, bytes);
            found = std::memchr(bytes, Marker::PREFIX, resident);
            at += found ? std::uint64_t(static_cast<const std::uint8_t*>(found) - bytes) + 1 : resident;
        }
        if (!found) {
            // Everything read, the last byte taken as the code.
            code = end > from ? window.byte(end - 1) : code;
            at = end;
            break;
        }
        code = Marker::PREFIX;
        while (code == Marker::PREFIX && at < end)
            code = window.byte(at++);
    } while (code == Marker::STUFFING && at < end);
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
    // The length is passed because the EXIF prefix contains zero bytes. The size is compared first
    // so that memcmp stays inside the segment.
    return segment.size() >= length && std::memcmp(segment.constData(), prefix, length) == 0;
}

// Adobe's marker: "Adobe", version, two flag words, then the colour transform.
constexpr std::size_t ADOBE_BYTES = 12;
// Values of the transform byte, the twelfth: 5 bytes of name, 2 of version and 4 of flags come
// before it.
constexpr std::uint8_t ADOBE_UNTRANSFORMED = 0;
constexpr std::uint8_t ADOBE_YCCK = 2;

// The walk from marker to marker, each segment handed to the block reader
// as it comes.
class SegmentWalk {
public:
    SegmentWalk(ReadStream& source, bool reference, const Image::DataImporter::ReductionChoice& reductionChoice)
        : window(reference ? nullptr : SourceWindow::open(source)), stream(window ? *window : source),
          reader(reference), reductionChoice(reductionChoice)
    {
        reader.entropy().setWindow(window.get());
    }

    void read(DynamicBuffer& data, Image::Metadata& metadata)
    {
        for (;;) {
            if (stream.atEnd())
                formatError("Unexpected end of stream, no end of image segment detected. ");
            // A search lasts for one marker only: at the start, and after a scan whose data was
            // left unread. Elsewhere a marker must follow the segment directly.
            const std::uint8_t code = searching && window ? searchMarker(*window) : nextMarker(stream, searching);
            searching = false;
            if (code < Marker::LOWEST || code == Marker::PREFIX)
                throw SupportException("JPEG marker " + hexadecimal(code, 0, "", HexLetters::lower));
            // This marker and the end of image have no length field, so they must not reach
            // readSegment().
            if (code == Marker::START_OF_IMAGE)
                continue;
            if (code == Marker::END_OF_IMAGE)
                return finish(data, metadata);
            readSegment(code);
        }
    }

private:
    void finish(DynamicBuffer& data, Image::Metadata& metadata)
    {
        reader.finish(data, metadata);
        exif.describe(metadata);
        if (reader.reduction() != 0)
            metadata.set(Image::reductionKey, std::to_string(reader.reduction()));
        // Reading ends with the end-of-image marker, so the window that was read in the source's
        // place is released once that marker is passed.
        if (window)
            window->release();
    }

    void readSegment(std::uint8_t code)
    {
        std::uint16_t length = 0;
        SwapEndianness(new Deserializer(stream))(length);
        // The length counts its own two bytes: 67 means 65 bytes of payload, and below 2 the
        // subtraction would wrap.
        if (length < 2)
            formatError("Segment length smaller than its length field. ");
        segment.setSize(length - 2u);
        stream.read(segment.data(), segment.size());
        ConstBufferStream payload(segment);
        switch (code) {
        case Marker::BASELINE_FRAME:
        case Marker::EXTENDED_FRAME: // with 8-bit samples and Huffman codes it is baseline
        case Marker::PROGRESSIVE_FRAME: return readFrame(payload, code == Marker::PROGRESSIVE_FRAME);
        case Marker::HUFFMAN_TABLES:
            // One segment may hold several tables; each is installed before the next overwrites
            // `huffman`.
            while (!payload.atEnd()) {
                deserializeBigEndian(payload, huffman);
                reader.entropy().installHuffmanTable(huffman);
            }
            return;
        case Marker::START_OF_SCAN:
            // The segment holds only the scan's header; the entropy-coded data follows it in
            // `stream`, which decodeScan() is given.
            deserializeBigEndian(payload, scan);
            if (!payload.atEnd())
                formatError("Scan header larger than expected. ");
            // A mode that left the scan's data unread has the marker searched for.
            searching = !reader.decodeScan(stream, scan);
            return;
        case Marker::QUANTIZATION_TABLES:
            while (!payload.atEnd()) {
                deserializeBigEndian(payload, quantization);
                reader.installQuantizationTable(quantization);
            }
            return;
        case Marker::RESTART_INTERVAL: return readRestartInterval(payload);
        default: return readOther(code);
        }
    }

    void readFrame(ConstBufferStream& payload, bool progressive)
    {
        deserializeBigEndian(payload, frame);
        if (!payload.atEnd())
            formatError("Frame header larger than expected. ");
        if (frame.precision != 8)
            throw SupportException("JPEG with other than 8-bit sample precision");
        // Tested before the general count so that the message names the colour model. YCCK is
        // recognized only if Adobe's marker came before the frame.
        if (frame.components.size() == 4)
            throw SupportException(adobeTransform == ADOBE_YCCK ? "YCCK JPEG pictures" : "CMYK JPEG pictures");
        if (frame.components.size() != 1 && frame.components.size() != 3)
            throw SupportException("JPEG with channels other than 1 or 3");
        // The dimensions come from the data, so they are checked before the reader starts a frame
        // with them.
        Image::checkPictureSize(frame.samplesPerLine, frame.lines);
        if (reductionChoice) {
            // An orientation of 0 is passed on as 1, EXIF's upright one. The EXIF segment counts
            // here only if it precedes the frame.
            const std::uint32_t orientation = exif.orientation() != 0 ? exif.orientation() : 1;
            reader.setReduction(std::min(3u, reductionChoice(frame.samplesPerLine, frame.lines, orientation)));
        }
        reader.startFrame(frame, progressive, bytesLeft(stream));
    }

    void readRestartInterval(ConstBufferStream& payload)
    {
        // An interval of 0 turns restarts off.
        std::uint16_t interval = 0;
        SwapEndianness(new Deserializer(payload))(interval);
        reader.entropy().setRestartInterval(interval);
        if (!payload.atEnd())
            formatError("Define restart interval segment larger than expected. ");
    }

    // Application segments and comments; any other marker is refused.
    void readOther(std::uint8_t code)
    {
        if (code == Marker::EXIF_APPLICATION && startsWith(segment, "Exif\0\0", 6)) {
            exif = Exif::Block(segment.constData() + 6, segment.size() - 6);
        } else if (code == Marker::ADOBE_APPLICATION && startsWith(segment, "Adobe", 5) &&
                   segment.size() >= ADOBE_BYTES) {
            adobeTransform = segment.constData()[ADOBE_BYTES - 1];
            // Only 0 marks untransformed components; an Adobe segment shorter than twelve bytes
            // changes nothing.
            reader.setUntransformed(adobeTransform == ADOBE_UNTRANSFORMED);
        } else if ((code < Marker::FIRST_APPLICATION || code > Marker::LAST_APPLICATION) && code != Marker::COMMENT) {
            throw SupportException("JPEG marker " + hexadecimal(code, 0, "", HexLetters::lower));
        }
    }

    // Must stay declared before `stream`, whose initializer binds to the window when there is one:
    // members are initialized in order of declaration.
    const std::unique_ptr<SourceWindow> window;
    ReadStream& stream;
    BlockReader reader;
    // Held by reference, so the importer's choice must outlive the walk.
    const Image::DataImporter::ReductionChoice& reductionChoice;
    IncrementalBuffer segment;
    FrameHeader frame;
    ScanHeader scan;
    QuantizationTable quantization;
    HuffmanTable huffman;
    // True at first, so that bytes before the first marker are passed over.
    bool searching = true;
    Exif::Block exif{nullptr, 0};
    // Without Adobe's marker three components are YCbCr and four are CMYK.
    std::int32_t adobeTransform = -1;
};

} // namespace

// Each call makes a new walk, so no tables, frame or EXIF data carry over from an earlier picture.
void Importer::read(DynamicBuffer& data, Image::Metadata& metadata)
{
    SegmentWalk(input(), reference, reductionChoice).read(data, metadata);
}

} // namespace ZARV::Jpeg
