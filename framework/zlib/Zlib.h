#pragma once

#include "framework/deflate/Deflater.h"
#include "framework/stream/Serialization.h"

#include <cstdint>

namespace ZARV {

class Buffer;
class IncrementalBuffer;
class RandomReadStream;
class WriteStream;

namespace Deflate {
class Inflater;
class InflateSink;
} // namespace Deflate

namespace Zlib {

// No DEFLATE stream yields more than 1032 bytes per input byte (a 258-byte
// match in two bits); reserving beyond that would trust a hostile size.
constexpr std::uint64_t LARGEST_EXPANSION = 1032;

// Writes `input` as DEFLATE stored blocks: no compression is attempted.
void deflateStored(const Buffer& input, WriteStream& stream);

// CMF and FLG; the dictionary identifier is present only when the check
// bits are right and FLG asks for a preset dictionary.
class Header : public Serializable {
public:
    void serialize(Serialization& serialization) override;

    std::uint8_t cmf = 0;
    std::uint8_t flg = 0;
    std::uint32_t dictionary = 0;
};

class Checksum : public Serializable {
public:
    void serialize(Serialization& serialization) override;

    std::uint32_t adler = 0;
};

// The Adler-32 of `count` bytes, continued from the value of the bytes
// before. With `plain`, the reference sums alone, without the processor's
// widest vectors.
std::uint32_t adler32(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t adler = 1, bool plain = false);

// Inflates the zlib stream in `data` into `output`. Data that inflates to
// more than `expectedSize` bytes is cut short there, unchecked, with more
// than `expectedSize` bytes in `output`, so the caller's size check rejects
// it without the whole stream being inflated.
void readZlib(Deflate::Inflater& inflater, const Buffer& data, std::uint32_t expectedSize, IncrementalBuffer& output);
// The same for the zlib stream from the position of `stream` to its end,
// which is read in pieces as it inflates.
void readZlib(Deflate::Inflater& inflater, RandomReadStream& stream, std::uint32_t expectedSize,
              IncrementalBuffer& output);
// The same, handing the inflated bytes to `sink` as they come, so that
// neither the compressed nor the inflated data is held whole.
void readZlib(Deflate::Inflater& inflater, RandomReadStream& stream, std::uint32_t expectedSize,
              Deflate::InflateSink& sink);

// Writes `input` as a zlib stream of stored blocks.
void writeZlib(const Buffer& input, WriteStream& stream);

// A zlib stream compressed by a Deflater, written piece by piece.
class Writer {
public:
    // Writes the header at once.
    explicit Writer(WriteStream& stream);

    void write(const std::uint8_t* bytes, std::uint32_t count);
    // Ends the compressed data and writes the checksum.
    void finish();

private:
    WriteStream& stream;
    Deflate::Deflater deflater;
    std::uint32_t adler = 1;
};

} // namespace Zlib
} // namespace ZARV
