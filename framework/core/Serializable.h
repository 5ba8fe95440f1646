#pragma once

#include <cstdint>
#include <string>

namespace ZARV {

// Only named here: the serializations that read and write it live with the streams.
class DynamicBuffer;
class Serialization;

// An object that names its fields once, in wire order, for both directions.
class Serializable {
public:
    virtual ~Serializable() = default;
    virtual void serialize(Serialization& serialization) = 0;
};

// Sends each value (writing) or replaces it (reading).
class Serialization {
public:
    virtual ~Serialization() = default;
    virtual Serialization& operator()(std::string& value) = 0;
    virtual Serialization& operator()(DynamicBuffer& value) = 0;
    virtual Serialization& operator()(bool& value) = 0;
    virtual Serialization& operator()(double& value) = 0;
    virtual Serialization& operator()(float& value) = 0;
    virtual Serialization& operator()(std::uint8_t& value) = 0;
    virtual Serialization& operator()(std::int8_t& value) = 0;
    virtual Serialization& operator()(std::uint16_t& value) = 0;
    virtual Serialization& operator()(std::int16_t& value) = 0;
    virtual Serialization& operator()(std::uint32_t& value) = 0;
    virtual Serialization& operator()(std::int32_t& value) = 0;
    virtual Serialization& operator()(std::uint64_t& value) = 0;
    virtual Serialization& operator()(std::int64_t& value) = 0;
    virtual bool reading() const = 0;

    Serialization& operator()(Serializable& object)
    {
        object.serialize(*this);
        return *this;
    }
};

} // namespace ZARV
