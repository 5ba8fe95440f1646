/*
 * Declares the two stream directions, a byte-swapping wrapper and adapters that let vectors and
 * maps take part in serialization. The same serialize method runs for writing and reading, so the
 * order of its calls is the wire format. Fixed-size numbers meet in transfer, which each direction
 * implements, while strings and buffers have their own overloads because they carry a length. Code
 * that must behave differently on input asks reading().
 */
#pragma once

#include "framework/core/Serializable.h"
#include "framework/stream/Buffer.h"
#include "framework/stream/Stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZARV {

// Shared body of the two stream directions: fixed-size values move their
// bytes in one call of `transfer`.
class StreamSerialization : public Serialization {
public:
    // Goes through the one-byte overload instead of transfer, so the host's own size and
    // representation of bool do not reach the stream.
    Serialization& operator()(bool& value) override;
    // Numbers are sent as they lie in memory, in host byte order, unless SwapEndianness wraps the
    // serialization.
    Serialization& operator()(double& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(float& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::uint8_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::int8_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::uint16_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::int16_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::uint32_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::int32_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::uint64_t& value) override { return transfer(&value, sizeof value); }
    Serialization& operator()(std::int64_t& value) override { return transfer(&value, sizeof value); }
    using Serialization::operator();

protected:
    // A Serializer reads size bytes from value; a Deserializer overwrites them, so value must
    // point to at least that much writable memory.
    virtual Serialization& transfer(void* value, std::uint32_t size) = 0;
};

class Serializer : public StreamSerialization {
public:
    explicit Serializer(WriteStream& stream) : stream(stream) {}
    using StreamSerialization::operator();
    Serialization& operator()(std::string& value) override;
    Serialization& operator()(DynamicBuffer& value) override;
    bool reading() const override { return false; }

protected:
    Serialization& transfer(void* value, std::uint32_t size) override;

private:
    WriteStream& stream;
};

class Deserializer : public StreamSerialization {
public:
    explicit Deserializer(ReadStream& stream) : stream(stream) {}
    using StreamSerialization::operator();
    Serialization& operator()(std::string& value) override;
    Serialization& operator()(DynamicBuffer& value) override;
    bool reading() const override { return true; }

protected:
    Serialization& transfer(void* value, std::uint32_t size) override;

private:
    ReadStream& stream;
};

// Makes multi-byte values big-endian on the wire; owns the inner serialization.
class SwapEndianness : public Serialization {
public:
    // Pass a non-null pointer obtained from new and do not delete it: the unique_ptr does that,
    // and the operators dereference it without a test.
    explicit SwapEndianness(Serialization* inner) : inner(inner) {}
    Serialization& operator()(std::string& value) override;
    Serialization& operator()(DynamicBuffer& value) override;
    Serialization& operator()(bool& value) override;
    Serialization& operator()(double& value) override { return swapped(value); }
    Serialization& operator()(float& value) override { return swapped(value); }
    Serialization& operator()(std::uint8_t& value) override;
    Serialization& operator()(std::int8_t& value) override;
    Serialization& operator()(std::uint16_t& value) override { return swapped(value); }
    Serialization& operator()(std::int16_t& value) override { return swapped(value); }
    Serialization& operator()(std::uint32_t& value) override { return swapped(value); }
    Serialization& operator()(std::int32_t& value) override { return swapped(value); }
    Serialization& operator()(std::uint64_t& value) override { return swapped(value); }
    Serialization& operator()(std::int64_t& value) override { return swapped(value); }
    // Relays the inner direction so that a map read through the wrapper still drops stale entries.
    bool reading() const override { return inner->reading(); }
    using Serialization::operator();

private:
    template <class T>
    Serialization& swapped(T& value);

    std::unique_ptr<Serialization> inner;
};

void serializeTo(WriteStream& stream, Serializable& object);
void deserializeFrom(ReadStream& stream, Serializable& object);

template <class T>
class STLVectorSerializable : public Serializable {
public:
    STLVectorSerializable() = default;
    explicit STLVectorSerializable(std::vector<T> items) : items(std::move(items)) {}

    void serialize(Serialization& s) override
    {
        // When writing, count stays the current size; when reading, the stored number replaces it.
        // The vector is then fitted to it: with 5 items and a count of 3 the last two go; with 2
        // items and a count of 4 the first two are overwritten in place and two new ones are
        // appended and filled.
        std::uint32_t count = std::uint32_t(items.size());
        s(count);
        if (count < items.size())
            items.resize(count);
        // Elements are added as they arrive, so a corrupt count runs out of
        // stream before it can demand a huge allocation.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i == items.size())
                items.emplace_back();
            s(items[i]);
        }
    }

    std::vector<T> items;
};

template <class K, class V>
class STLMapSerializable : public Serializable {
public:
    // Wire form: the key list (count and keys), then the values in key-list order.
    void serialize(Serialization& s) override
    {
        STLVectorSerializable<K> keys;
        for (const auto& entry : items)
            keys.items.push_back(entry.first);
        s(keys);
        // Entries missing from the received list are dropped, and those present keep their old
        // value so that it can be read into in place. Holding keys 1 and 2 and receiving 2 and 3
        // leaves 2 here; 3 is created by the loop below.
        if (s.reading()) {
            std::map<K, V> kept;
            for (const K& key : keys.items) {
                auto found = items.find(key);
                if (found != items.end())
                    kept.insert(*found);
            }
            items.swap(kept);
        }
        // Follows the list rather than the map, since a received list need not be sorted. A key
        // listed twice has two values read, the second over the first.
        for (const K& key : keys.items)
            s(items[key]);
    }

    std::map<K, V> items;
};

} // namespace ZARV
