/*
 * Wraps data in the zlib format and unwraps it again for PNG: two header bytes, a DEFLATE stream,
 * then an Adler-32 sum of the uncompressed bytes. Reading checks the header before the inflater
 * runs, then takes the checksum from where the inflater left the same stream. Writing compresses
 * nothing: it cuts the input into stored DEFLATE blocks.
 */
#include "framework/migration/Zlib.h"

#include "framework/core/Exception.h"
#include "framework/migration/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>

namespace ZARV::Migration {

namespace {

constexpr uint32_t STORED_BLOCK_LIMIT = 0xFFFF;
// No DEFLATE stream yields more than 1032 bytes per input byte (a 258-byte
// match in two bits); reserving beyond that would trust a hostile size.
constexpr uint64_t LARGEST_EXPANSION = 1032;
constexpr uint32_t ADLER_MODULUS = 65521;
// The most bytes after which neither sum can have passed 32 bits, so that
// the modulo waits until then.
constexpr uint32_t ADLER_RUN = 5552;

// Bits least significant first; every full byte goes to the stream.
class BitWriter {
public:
    explicit BitWriter(WriteStream& stream) : stream(stream) {}

    // Bits are ORed into current, so flushByte has to clear it. Nothing writes out a partial byte
    // at destruction: callers must end with align or on a byte boundary.
    void bits(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            current |= uint8_t(((value >> i) & 1) << used);
            if (++used == 8) {
                flushByte();
            }
        }
    }

    void align() {
        if (used != 0) {
            flushByte();
        }
    }

private:
    void flushByte() {
        stream.write(&current, 1);
        current = 0;
        used = 0;
    }

    WriteStream& stream;
    uint8_t current = 0;
    uint32_t used = 0;
};

template<class T>
void serializeBigEndian(Serialization* direction, T& object) {
    SwapEndianess swapped(direction);
    object.serialize(swapped);
}

} // namespace

void deflateStored(const Buffer& input, WriteStream& stream) {
    BitWriter bits(stream);
    uint32_t offset = 0;
    // Runs at least once, so empty input still yields the final block that ends the stream. 70000
    // bytes become a block of 65535 with final bit 0 and one of 4465 with final bit 1.
    do {
        uint32_t remaining = input.size() - offset;
        uint32_t piece = std::min(remaining, STORED_BLOCK_LIMIT);
        bits.bits(remaining <= STORED_BLOCK_LIMIT ? 1 : 0, 1);
        bits.bits(0, 2);
        // From here the writer holds no partial byte, and the two 16-bit fields leave none either;
        // otherwise the direct write of the piece would overtake bits still waiting.
        bits.align();
        bits.bits(piece, 16);
        bits.bits(~piece & 0xFFFF, 16);
        stream.write(input.constData() + offset, piece);
        offset += piece;
    } while (offset < input.size());
}

namespace PNG {

void ZlibHeader::serialize(Serialization& serialization) {
    serialization(cmf)(flg);
    // The dictionary field is taken only if the check holds too, so a damaged header consumes no
    // further input before readZlib refuses it.
    if ((cmf * 256u + flg) % 31 == 0 && (flg & 0x20)) {
        serialization(dictionary);
    }
}

void ZlibChecksum::serialize(Serialization& serialization) { serialization(adler); }

uint32_t adler32(const uint8_t* bytes, uint32_t count) {
    uint32_t a = 1;
    uint32_t b = 0;
    while (count > 0) {
        uint32_t run = std::min(count, ADLER_RUN);
        count -= run;
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= ADLER_MODULUS;
        b %= ADLER_MODULUS;
    }
    // Both sums are below the modulus, so the result fits 32 bits. The single byte 97 gives a =
    // 98, b = 98 and 0x00620062; empty input gives 1.
    return b * 65536 + a;
}

void readZlib(Inflater& inflater, const Buffer& data, uint32_t expectedSize, IncrementalBuffer& output) {
    ConstBufferStream stream(data);
    ZlibHeader header;
    serializeBigEndian(new Deserializer(stream), header);
    if ((header.cmf * 256u + header.flg) % 31 != 0) {
        throw FormatException("png", "invalid zlib header");
    }
    if ((header.cmf & 0x0F) != 8) {
        throw FormatException("png", "unexpected zlib header compression method");
    }
    if ((header.cmf & 0xF0) > 0x70) {
        throw FormatException("png", "unexpected zlib header compression info");
    }
    if (header.flg & 0x20) {
        throw FormatException("png", "zlib header indicates preset dictionary");
    }

    uint64_t reserve = std::min<uint64_t>(expectedSize, data.size() * LARGEST_EXPANSION);
    output.setSize(uint32_t(reserve));
    output.resize(0);
    if (!inflater.inflate(stream, output, expectedSize)) {
        return;
    }
    ZlibChecksum checksum;
    serializeBigEndian(new Deserializer(stream), checksum);
    if (checksum.adler != adler32(output.constData(), output.size())) {
        throw FormatException("png", "zlib checksum missmatch");
    }
}

void writeZlib(const Buffer& input, WriteStream& stream) {
    ZlibHeader header;
    // 0x78 names DEFLATE with a 32 KB window; with 0x01 the pair is 30721 = 31 * 991, which passes
    // the header check and leaves the dictionary flag clear.
    header.cmf = 0x78;
    header.flg = 0x01;
    serializeBigEndian(new Serializer(stream), header);
    deflateStored(input, stream);
    ZlibChecksum checksum;
    checksum.adler = adler32(input.constData(), input.size());
    serializeBigEndian(new Serializer(stream), checksum);
}

} // namespace PNG
} // namespace ZARV::Migration
