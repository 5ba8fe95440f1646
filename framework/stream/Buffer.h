#pragma once

#include <cstdint>

namespace ZARV {

// A block of bytes with a 32-bit size. Ranged accessors check their range.
class Buffer {
public:
    virtual ~Buffer() = default;
    virtual const std::uint8_t* constData() const = 0;
    virtual std::uint8_t* data() = 0;
    virtual const std::uint8_t* constData(std::uint32_t offset) const { return constData() + offset; }
    virtual std::uint8_t* data(std::uint32_t offset) { return data() + offset; }
    virtual const std::uint8_t* constData(std::uint32_t offset, std::uint32_t length) const;
    virtual std::uint8_t* data(std::uint32_t offset, std::uint32_t length);

    std::uint32_t size() const { return size_; }

protected:
    explicit Buffer(std::uint32_t size = 0) : size_(size) {}
    void checkRange(std::uint32_t offset, std::uint32_t length) const;

    std::uint32_t size_;
};

class DynamicBuffer : public Buffer {
public:
    using Buffer::Buffer;
    // Content need not survive.
    virtual void setSize(std::uint32_t size) = 0;
    // Content up to the smaller size survives.
    virtual void resize(std::uint32_t size) = 0;
    virtual void assign(const Buffer& buffer) { assign(buffer.constData(), buffer.size()); }
    virtual void assign(const void* source, std::uint32_t count) = 0;
    // Writable pointer to count new bytes at the end.
    virtual std::uint8_t* grow(std::uint32_t count);
    virtual void append(const Buffer& buffer) { append(buffer.constData(), buffer.size()); }
    virtual void append(const void* source, std::uint32_t count);
};

class BorrowConstBuffer : public Buffer {
public:
    BorrowConstBuffer(const void* data, std::uint32_t size)
        : Buffer(size), pointer(static_cast<const std::uint8_t*>(data))
    {
    }
    using Buffer::constData;
    using Buffer::data;
    const std::uint8_t* constData() const override { return pointer; }
    std::uint8_t* data() override;

private:
    const std::uint8_t* pointer;
};

template <std::uint32_t N>
class ArrayBuffer : public Buffer {
public:
    ArrayBuffer() : Buffer(N), bytes{} {}
    using Buffer::constData;
    using Buffer::data;
    const std::uint8_t* constData() const override { return bytes; }
    std::uint8_t* data() override { return bytes; }

private:
    std::uint8_t bytes[N];
};

// Heap block that doubles its capacity on demand and never shrinks it.
class IncrementalBuffer : public DynamicBuffer {
public:
    explicit IncrementalBuffer(std::uint32_t capacity = 0, std::uint32_t size = 0);
    IncrementalBuffer(const IncrementalBuffer& other);
    IncrementalBuffer& operator=(const IncrementalBuffer& other);
    IncrementalBuffer(IncrementalBuffer&& other) noexcept;
    IncrementalBuffer& operator=(IncrementalBuffer&& other) noexcept;
    ~IncrementalBuffer() override;

    const std::uint8_t* constData() const override { return block; }
    std::uint8_t* data() override { return block; }
    using Buffer::constData;
    using Buffer::data;
    void setSize(std::uint32_t size) override;
    void resize(std::uint32_t size) override;
    using DynamicBuffer::assign;
    void assign(const void* source, std::uint32_t count) override;

    std::uint32_t capacity() const { return capacity_; }
    // Hands the block (made with new[], capacity() bytes) to the caller, who
    // deletes it with delete[]; the buffer is left empty.
    std::uint8_t* release();

private:
    // A block of at least `size` bytes (doubling), keeping the first `keep`.
    void reallocate(std::uint32_t size, std::uint32_t keep);

    std::uint8_t* block = nullptr;
    std::uint32_t capacity_ = 0;
};

} // namespace ZARV
