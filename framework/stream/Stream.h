#pragma once

#include <cstdint>

namespace ZARV {

class DynamicBuffer;

class Stream {
public:
    virtual ~Stream() = default;
};

class WriteStream : public virtual Stream {
public:
    virtual void write(const void* source, std::uint64_t count) = 0;
    virtual void flush() {}
};

class RandomStream : public virtual Stream {
public:
    virtual void seek(std::uint64_t position) = 0;
    virtual std::uint64_t tell() = 0;
    virtual std::uint64_t size() = 0;
};

class RandomWriteStream : public WriteStream, public RandomStream {};

class ReadStream : public virtual Stream {
public:
    virtual void read(void* destination, std::uint64_t count) = 0;
    // Reads and discards count bytes, one at a time.
    virtual void skip(std::uint64_t count);
    // Leaves the stream just after the first occurrence of pattern.
    virtual void skipPast(const void* pattern, std::uint32_t length);
    virtual bool atEnd() = 0;
};

class RandomReadStream : public ReadStream, public RandomStream {};

// The next byte of a stream (text headers are read this way).
char readByte(ReadStream& stream);

// Both sides address the same position.
class RandomReadWriteStream : public RandomReadStream, public RandomWriteStream {};

// Reads up to and including the first occurrence of pattern, or capacity
// bytes; never reads past a possible end of the pattern. Returns the count read.
std::uint64_t readUntil(ReadStream& stream, void* destination, std::uint64_t capacity, const void* pattern,
                        std::uint32_t length);

// Reads into buffer until it ends with pattern; nothing beyond is read.
void readUntil(ReadStream& stream, DynamicBuffer& buffer, const void* pattern, std::uint32_t length);

enum SeekOrigin : std::uint32_t { Begin = 0, End = 1, Forward = 2, Backward = 3 };

void seekFrom(RandomStream& stream, std::uint64_t offset, std::uint32_t origin);

} // namespace ZARV
