/*
 * Wraps DEFLATE data in the zlib container and unwraps it again. Reading checks the header,
 * inflates, then compares the Adler-32 of the inflated bytes with the trailer; writing puts
 * header, data and checksum on one stream in that order. The sum starts at 1 and carries on from
 * piece to piece, which the sink and Writer rely on. Its portable loop and its AVX2 loop must give
 * equal values.
 */
#include "framework/zlib/Zlib.h"

#include "framework/core/CodecFailure.h"
#include "framework/core/Exception.h"
#include "framework/deflate/Inflater.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/BufferStream.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace ZARV::Zlib {

namespace {

constexpr CodecFailure fail{"zlib"};

constexpr std::uint32_t ADLER_MODULUS = 65521;
// The most bytes after which neither sum can have passed 32 bits, so that
// the modulo waits until then.
constexpr std::uint32_t ADLER_RUN = 5552;
// The bytes in one 256-bit vector. The weights in wideAdler32 are written out for this length, so
// the two change together.
constexpr std::uint32_t ADLER_BLOCK = 32;

template <class T>
void serializeBigEndian(Serialization* direction, T& object)
{
    SwapEndianness swapped(direction);
    object.serialize(swapped);
}

// CMF 0x78 means DEFLATE with a 32 KiB window. The pair must be a multiple of 31, as 0x7801 = 31 ×
// 991 and 0x789C = 31 × 996 are, with bit 0x20 clear so that no dictionary field is written.
void writeHeader(WriteStream& stream, std::uint8_t flg)
{
    Header header;
    header.cmf = 0x78;
    header.flg = flg;
    serializeBigEndian(new Serializer(stream), header);
}

void writeChecksum(WriteStream& stream, std::uint32_t adler)
{
    Checksum checksum;
    checksum.adler = adler;
    serializeBigEndian(new Serializer(stream), checksum);
}

} // namespace

void deflateStored(const Buffer& input, WriteStream& stream)
{
    Deflate::BitWriter bits(stream);
    Deflate::writeStoredBlocks(bits, input.constData(), input.size(), true);
    // writeZlib puts its checksum straight on the stream after this, so bits still held in the
    // writer have to go out first.
    bits.flush();
}

void Header::serialize(Serialization& serialization)
{
    // When reading, this fills cmf and flg before the condition tests them: 78 20 is followed by
    // the four dictionary bytes, 78 01 is not.
    serialization(cmf)(flg);
    if ((cmf * 256u + flg) % 31 == 0 && (flg & 0x20)) {
        serialization(dictionary);
    }
}

void Checksum::serialize(Serialization& serialization) { serialization(adler); }

// Where the processor has them, the sums take wider vectors; the integer
// sums are the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

namespace {

WIDE_VECTORS std::uint32_t plainAdler32(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t adler)
{
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    while (count > 0) {
        std::uint32_t run = std::min(count, ADLER_RUN);
        count -= run;
        // A block of bytes adds its sum to a, and to b the block's length
        // times a plus each byte weighted by how many sums it enters: the
        // same values as byte by byte, in sums the compiler vectorizes.
        for (; run >= ADLER_BLOCK; run -= ADLER_BLOCK, bytes += ADLER_BLOCK) {
            std::int32_t sum = 0;
            std::int32_t weighted = 0;
            for (std::uint32_t i = 0; i < ADLER_BLOCK; ++i) {
                sum += bytes[i];
                weighted += std::int16_t(bytes[i]) * std::int16_t(ADLER_BLOCK - i);
            }
            // Needs a from before the block, so it comes ahead of the update of a. Scaled down to
            // a block of two bytes 1, 2 from a = 1, b = 0: b = 2 × 1 + (2 × 1 + 1 × 2) = 6, the
            // same as byte by byte.
            b += ADLER_BLOCK * a + std::uint32_t(weighted);
            a += std::uint32_t(sum);
        }
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= ADLER_MODULUS;
        b %= ADLER_MODULUS;
    }
    return b * 65536 + a;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ADLER_VECTORS 1
#define AVX2 __attribute__((target("avx2")))

// Adds eight lanes down to four, two and one: 0x4E swaps the 64-bit halves, 0xB1 the neighbours
// within them.
AVX2 std::uint32_t sumLanes(__m256i lanes)
{
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
    return std::uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 0xB1))));
}

// The block sums kept in vector lanes over a whole run, folded once at its
// end: of n blocks from a, b gains 32 n a, 32 times the sum of each block's
// bytes before it, and the bytes weighted by their places in their blocks.
AVX2 std::uint32_t wideAdler32(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t adler)
{
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i pairs = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    while (count >= ADLER_BLOCK) {
        const std::uint32_t blocks = std::min(count, ADLER_RUN) / ADLER_BLOCK;
        __m256i sums = zero;
        __m256i before = zero;
        __m256i weighted = zero;
        for (std::uint32_t k = 0; k < blocks; ++k, bytes += ADLER_BLOCK) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
            // Comes before sums takes in this block, so that a block counts once for each later
            // one: blocks summing to s0, s1, s2 leave 2 s0 + s1.
            before = _mm256_add_epi32(before, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(block, zero));
            // A weighted pair is at most 255 × (32 + 31) = 16065, so the 16-bit step never
            // saturates.
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), pairs));
        }
        count -= blocks * ADLER_BLOCK;
        // b depends on the a from before the run, so a is updated after it.
        b = (b + ADLER_BLOCK * (blocks * a + sumLanes(before)) + sumLanes(weighted)) % ADLER_MODULUS;
        a = (a + sumLanes(sums)) % ADLER_MODULUS;
    }
    return plainAdler32(bytes, count, std::uint32_t(b << 16 | a));
}

// wideAdler32 may run only where this is true; the processor is asked once and the answer kept.
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

std::uint32_t adler32(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t adler, bool plain)
{
#ifdef ADLER_VECTORS
    if (!plain && hasAvx2()) {
        return wideAdler32(bytes, count, adler);
    }
#endif
    return plainAdler32(bytes, count, adler);
}

void readZlib(Deflate::Inflater& inflater, const Buffer& data, std::uint32_t expectedSize, IncrementalBuffer& output)
{
    ConstBufferStream stream(data);
    readZlib(inflater, stream, expectedSize, output);
}

namespace {

void readHeader(ReadStream& stream)
{
    Header header;
    serializeBigEndian(new Deserializer(stream), header);
    // Tested first, because serialize reads the dictionary identifier only when this check holds.
    if ((header.cmf * 256u + header.flg) % 31 != 0) {
        fail("invalid zlib header");
    }
    if ((header.cmf & 0x0F) != 8) {
        fail("unexpected zlib header compression method");
    }
    if ((header.cmf & 0xF0) > 0x70) {
        fail("unexpected zlib header compression info");
    }
    if (header.flg & 0x20) {
        fail("zlib header indicates preset dictionary");
    }
}

// The stream must stand just past the compressed data, where the trailer begins.
void checkChecksum(ReadStream& stream, std::uint32_t adler)
{
    Checksum checksum;
    serializeBigEndian(new Deserializer(stream), checksum);
    if (checksum.adler != adler) {
        fail("zlib checksum missmatch");
    }
}

// Passes the bytes on, summing them.
class ChecksumSink : public Deflate::InflateSink {
public:
    explicit ChecksumSink(Deflate::InflateSink& sink) : sink(sink) {}
    void take(const std::uint8_t* bytes, std::uint32_t count) override
    {
        adler = adler32(bytes, count, adler);
        sink.take(bytes, count);
    }

    Deflate::InflateSink& sink;
    std::uint32_t adler = 1;
};

} // namespace

void readZlib(Deflate::Inflater& inflater, RandomReadStream& stream, std::uint32_t expectedSize,
              IncrementalBuffer& output)
{
    // The min turns a position past the end into 0 bytes left instead of a wrapped difference.
    const std::uint64_t size = stream.size() - std::min(stream.size(), stream.tell());
    readHeader(stream);
    // With 10 bytes left and a million expected, this is 10 × 1032 = 10320. It never exceeds
    // expectedSize, so the cast below loses nothing.
    std::uint64_t reserve = std::min<std::uint64_t>(expectedSize, size * LARGEST_EXPANSION);
    output.setSize(std::uint32_t(reserve));
    output.resize(0);
    // False means the output was cut short, so there is no complete sum to compare.
    if (inflater.inflate(stream, output, expectedSize)) {
        checkChecksum(stream, adler32(output.constData(), output.size()));
    }
}

void readZlib(Deflate::Inflater& inflater, RandomReadStream& stream, std::uint32_t expectedSize,
              Deflate::InflateSink& sink)
{
    readHeader(stream);
    // The bytes reach the sink before the checksum is compared, so a mismatch shows only after it
    // has taken them all.
    ChecksumSink summed(sink);
    if (inflater.inflate(stream, summed, expectedSize)) {
        checkChecksum(stream, summed.adler);
    }
}

void writeZlib(const Buffer& input, WriteStream& stream)
{
    // Fastest level: nothing is compressed.
    writeHeader(stream, 0x01);
    deflateStored(input, stream);
    writeChecksum(stream, adler32(input.constData(), input.size()));
}

// The default level's header, as the level bits only inform.
Writer::Writer(WriteStream& stream) : stream(stream), deflater(stream) { writeHeader(stream, 0x9C); }

void Writer::write(const std::uint8_t* bytes, std::uint32_t count)
{
    deflater.write(bytes, count);
    adler = adler32(bytes, count, adler);
}

void Writer::finish()
{
    // The deflater must put out its last data before the checksum goes to the same stream. A write
    // after this would land behind the trailer.
    deflater.finish();
    writeChecksum(stream, adler);
}

} // namespace ZARV::Zlib
