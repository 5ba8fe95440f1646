#pragma once

#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

namespace ZARV {

class ConstBufferStream : public RandomReadStream {
public:
    explicit ConstBufferStream(const Buffer& buffer) : buffer(buffer) {}
    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return position == buffer.size(); }
    void seek(std::uint64_t position) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return buffer.size(); }
    // The bytes read, for a reader that takes them where they are.
    const Buffer& source() const { return buffer; }

private:
    const Buffer& buffer;
    std::uint32_t position = 0;
};

// Writing beyond the end grows the buffer; writing in the middle overwrites.
class BufferStream : public RandomReadWriteStream {
public:
    explicit BufferStream(DynamicBuffer& buffer) : buffer(buffer) {}
    void read(void* destination, std::uint64_t count) override;
    bool atEnd() override { return position == buffer.size(); }
    void write(const void* source, std::uint64_t count) override;
    void seek(std::uint64_t position) override;
    std::uint64_t tell() override { return position; }
    std::uint64_t size() override { return buffer.size(); }

private:
    DynamicBuffer& buffer;
    std::uint32_t position = 0;
};

} // namespace ZARV
