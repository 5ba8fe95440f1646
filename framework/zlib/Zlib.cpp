#include "framework/zlib/Zlib.h"

#include "framework/core/Exception.h"
#include "framework/deflate/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>

namespace ZARV::Zlib {

namespace {

// No DEFLATE stream yields more than 1032 bytes per input byte (a 258-byte
// match in two bits); reserving beyond that would trust a hostile size.
constexpr std::uint64_t LARGEST_EXPANSION = 1032;
constexpr std::uint32_t ADLER_MODULUS = 65521;
// The most bytes after which neither sum can have passed 32 bits, so that
// the modulo waits until then.
constexpr std::uint32_t ADLER_RUN = 5552;

template<class T>
void serializeBigEndian(Serialization* direction, T& object) {
    SwapEndianness swapped(direction);
    object.serialize(swapped);
}

void writeHeader(WriteStream& stream, std::uint8_t flg) {
    Header header;
    header.cmf = 0x78;
    header.flg = flg;
    serializeBigEndian(new Serializer(stream), header);
}

void writeChecksum(WriteStream& stream, std::uint32_t adler) {
    Checksum checksum;
    checksum.adler = adler;
    serializeBigEndian(new Serializer(stream), checksum);
}

} // namespace

void deflateStored(const Buffer& input, WriteStream& stream) {
    Deflate::BitWriter bits(stream);
    Deflate::writeStoredBlocks(bits, input.constData(), input.size(), true);
    bits.flush();
}


void Header::serialize(Serialization& serialization) {
    serialization(cmf)(flg);
    if ((cmf * 256u + flg) % 31 == 0 && (flg & 0x20)) {
        serialization(dictionary);
    }
}

void Checksum::serialize(Serialization& serialization) { serialization(adler); }

std::uint32_t adler32(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t adler) {
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    while (count > 0) {
        std::uint32_t run = std::min(count, ADLER_RUN);
        count -= run;
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= ADLER_MODULUS;
        b %= ADLER_MODULUS;
    }
    return b * 65536 + a;
}

void readZlib(Deflate::Inflater& inflater, const Buffer& data, std::uint32_t expectedSize, IncrementalBuffer& output) {
    ConstBufferStream stream(data);
    Header header;
    serializeBigEndian(new Deserializer(stream), header);
    if ((header.cmf * 256u + header.flg) % 31 != 0) {
        throw Migration::FormatException("png", "invalid zlib header");
    }
    if ((header.cmf & 0x0F) != 8) {
        throw Migration::FormatException("png", "unexpected zlib header compression method");
    }
    if ((header.cmf & 0xF0) > 0x70) {
        throw Migration::FormatException("png", "unexpected zlib header compression info");
    }
    if (header.flg & 0x20) {
        throw Migration::FormatException("png", "zlib header indicates preset dictionary");
    }

    std::uint64_t reserve = std::min<std::uint64_t>(expectedSize, data.size() * LARGEST_EXPANSION);
    output.setSize(std::uint32_t(reserve));
    output.resize(0);
    if (!inflater.inflate(stream, output, expectedSize)) {
        return;
    }
    Checksum checksum;
    serializeBigEndian(new Deserializer(stream), checksum);
    if (checksum.adler != adler32(output.constData(), output.size())) {
        throw Migration::FormatException("png", "zlib checksum missmatch");
    }
}

void writeZlib(const Buffer& input, WriteStream& stream) {
    // Fastest level: nothing is compressed.
    writeHeader(stream, 0x01);
    deflateStored(input, stream);
    writeChecksum(stream, adler32(input.constData(), input.size()));
}

// The default level's header, as the level bits only inform.
Writer::Writer(WriteStream& stream) : stream(stream), deflater(stream) { writeHeader(stream, 0x9C); }

void Writer::write(const std::uint8_t* bytes, std::uint32_t count) {
    deflater.write(bytes, count);
    adler = adler32(bytes, count, adler);
}

void Writer::finish() {
    deflater.finish();
    writeChecksum(stream, adler);
}

} // namespace ZARV::Zlib
