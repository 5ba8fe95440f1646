/*
 * Turns values into stream bytes and back through one calling form, so that an object's single
 * serialize() serves both directions. Strings and buffers travel as a 32-bit length followed by
 * their bytes. SwapEndianness wraps another Serialization and reverses the bytes of multi-byte
 * numbers around each call to it. No field names or tags are written here, so reading must visit
 * the values in the order in which they were written.
 */
#include "framework/stream/Serialization.h"

#include <algorithm>

namespace ZARV {

Serialization& StreamSerialization::operator()(bool& value)
{
    std::uint8_t byte = value ? 0xFF : 0x00;
    (*this)(byte);
    // When writing, this gives back the value it had; when reading, any non-zero byte counts as
    // true, not just 0xFF.
    value = byte != 0;
    return *this;
}

Serialization& Serializer::operator()(std::string& value)
{
    std::uint32_t length = std::uint32_t(value.size());
    (*this)(length);
    stream.write(value.data(), length);
    return *this;
}

Serialization& Serializer::operator()(DynamicBuffer& value)
{
    std::uint32_t length = value.size();
    (*this)(length);
    stream.write(value.constData(), length);
    return *this;
}

Serialization& Serializer::transfer(void* value, std::uint32_t size)
{
    stream.write(value, size);
    return *this;
}

Serialization& Deserializer::operator()(std::string& value)
{
    std::uint32_t length = 0;
    (*this)(length);
    value.clear();
    // Reserve no more than a modest amount up front: a corrupt length must
    // fail when the stream runs out, not in one huge allocation.
    value.reserve(std::min<std::uint32_t>(length, 1u << 16));
    for (std::uint32_t i = 0; i < length; ++i) {
        char byte;
        stream.read(&byte, 1);
        value.push_back(byte);
    }
    return *this;
}

Serialization& Deserializer::operator()(DynamicBuffer& value)
{
    std::uint32_t length = 0;
    (*this)(length);
    // Read in steps so that a corrupt length fails on the stream first.
    const std::uint32_t step = 1u << 20;
    value.setSize(0);
    // A length of 2,500,000 is read as two pieces of 1,048,576 bytes and one of 402,848; a length
    // of 0 reads nothing.
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t piece = std::min(step, length - done);
        stream.read(value.grow(piece), piece);
        done += piece;
    }
    return *this;
}

Serialization& Deserializer::transfer(void* value, std::uint32_t size)
{
    stream.read(value, size);
    return *this;
}

// When writing, the first reversal prepares the bytes and the second restores the caller's value:
// 0x1234 goes out as 0x3412. When reading, the inner call overwrites the value and the second
// reversal puts the bytes just read in order.
template <class T>
Serialization& SwapEndianness::swapped(T& value)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::reverse(bytes, bytes + sizeof value);
    try {
        (*inner)(value);
    } catch (...) {
        // An exception must not leave the caller's value reversed.
        std::reverse(bytes, bytes + sizeof value);
        throw;
    }
    std::reverse(bytes, bytes + sizeof value);
    return *this;
}

// The header's inline overrides call these; defined here only, so made here.
template Serialization& SwapEndianness::swapped(double&);
template Serialization& SwapEndianness::swapped(float&);
template Serialization& SwapEndianness::swapped(std::uint16_t&);
template Serialization& SwapEndianness::swapped(std::int16_t&);
template Serialization& SwapEndianness::swapped(std::uint32_t&);
template Serialization& SwapEndianness::swapped(std::int32_t&);
template Serialization& SwapEndianness::swapped(std::uint64_t&);
template Serialization& SwapEndianness::swapped(std::int64_t&);

// The inner object handles the length prefix as well, so neither it nor the text is reversed here.
Serialization& SwapEndianness::operator()(std::string& value)
{
    (*inner)(value);
    return *this;
}

Serialization& SwapEndianness::operator()(DynamicBuffer& value)
{
    (*inner)(value);
    return *this;
}

Serialization& SwapEndianness::operator()(bool& value)
{
    (*inner)(value);
    return *this;
}

Serialization& SwapEndianness::operator()(std::uint8_t& value)
{
    (*inner)(value);
    return *this;
}

Serialization& SwapEndianness::operator()(std::int8_t& value)
{
    (*inner)(value);
    return *this;
}

void serializeTo(WriteStream& stream, Serializable& object)
{
    Serializer serializer(stream);
    object.serialize(serializer);
}

void deserializeFrom(ReadStream& stream, Serializable& object)
{
    Deserializer deserializer(stream);
    object.serialize(deserializer);
}

} // namespace ZARV
