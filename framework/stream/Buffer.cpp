/*
 * Implements byte buffers with 32-bit sizes: range checks, growth at the end, and an owning buffer
 * whose capacity can exceed its size. Growing goes from append() through grow() to resize(), which
 * keeps the contents, while setSize() may drop them. Pointers into an owning buffer become invalid
 * when it reallocates.
 */
#include "framework/stream/Buffer.h"

#include "framework/core/Exception.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZARV {

void Buffer::checkRange(std::uint32_t offset, std::uint32_t length) const
{
    // The sum is taken in 32 bits, as sizes are; a wrapped sum is out of range too.
    const std::uint32_t end = offset + length;
    // Offset 0xFFFFFFF0 with length 0x20 wraps to 0x10, which only the second test catches.
    if (end > size_ || end < offset)
        throw BoundException<std::uint32_t>(end, size_);
}

const std::uint8_t* Buffer::constData(std::uint32_t offset, std::uint32_t length) const
{
    checkRange(offset, length);
    return constData(offset);
}

std::uint8_t* Buffer::data(std::uint32_t offset, std::uint32_t length)
{
    checkRange(offset, length);
    return data(offset);
}

std::uint8_t* DynamicBuffer::grow(std::uint32_t count)
{
    const std::uint32_t old = size();
    if (count > 0xFFFFFFFFu - old)
        throw BoundException<std::uint64_t>(std::uint64_t(old) + count, 0xFFFFFFFFu);
    resize(old + count);
    return data(old, count);
}

void DynamicBuffer::append(const void* source, std::uint32_t count)
{
    // The source must not lie in this buffer, since growing may free the old block before the
    // copy.
    std::uint8_t* target = grow(count);
    if (count > 0)
        std::memcpy(target, source, count);
}

std::uint8_t* BorrowConstBuffer::data() { throw AccessException("buffer fully", "it is const"); }

IncrementalBuffer::IncrementalBuffer(std::uint32_t capacity, std::uint32_t size)
{
    // Sets the size to the capacity only to allocate; the next call brings it to the real size.
    // The bytes are not initialized.
    setSize(capacity);
    resize(size);
}

IncrementalBuffer::IncrementalBuffer(const IncrementalBuffer& other) : DynamicBuffer() { assign(other); }

IncrementalBuffer& IncrementalBuffer::operator=(const IncrementalBuffer& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

IncrementalBuffer::IncrementalBuffer(IncrementalBuffer&& other) noexcept
    : DynamicBuffer(other.size_), block(std::exchange(other.block, nullptr)),
      capacity_(std::exchange(other.capacity_, 0))
{
    other.size_ = 0;
}

IncrementalBuffer& IncrementalBuffer::operator=(IncrementalBuffer&& other) noexcept
{
    // Swapping hands the old block to other, which frees it later.
    std::swap(block, other.block);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
    return *this;
}

IncrementalBuffer::~IncrementalBuffer() { delete[] block; }

// The caller takes over the block and must free it with delete[].
std::uint8_t* IncrementalBuffer::release()
{
    capacity_ = 0;
    size_ = 0;
    return std::exchange(block, nullptr);
}

void IncrementalBuffer::reallocate(std::uint32_t size, std::uint32_t keep)
{
    // Doubling stops at the 32-bit limit. Capacity 100 grows to 200 for size 120, but to 500 for
    // size 500.
    const std::uint32_t doubled = capacity_ > 0x7FFFFFFFu ? 0xFFFFFFFFu : capacity_ * 2;
    const std::uint32_t capacity = std::max(doubled, size);
    std::uint8_t* fresh = new std::uint8_t[capacity];
    if (keep > 0)
        std::memcpy(fresh, block, keep);
    delete[] block;
    block = fresh;
    capacity_ = capacity;
}

// Shrinking keeps the block, so a reused buffer rarely allocates.
void IncrementalBuffer::setSize(std::uint32_t size)
{
    if (size == size_)
        return;
    if (capacity_ < size)
        reallocate(size, 0);
    size_ = size;
}

void IncrementalBuffer::resize(std::uint32_t size)
{
    if (size == size_)
        return;
    if (size_ == 0 || size == 0) {
        setSize(size);
        return;
    }
    if (capacity_ < size)
        reallocate(size, std::min(size_, size));
    size_ = size;
}

void IncrementalBuffer::assign(const void* source, std::uint32_t count)
{
    setSize(count);
    // memmove allows a source inside this block, provided setSize() did not reallocate.
    if (count > 0)
        std::memmove(block, source, count);
}

} // namespace ZARV
