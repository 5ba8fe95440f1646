/*
 * Holds the contents of JPEG frame, scan, quantization and Huffman segments as they are in the
 * file. Bytes that pack two 4-bit numbers stay packed and are split by accessors, so serializing
 * needs no conversion. Marker codes and segment lengths are left to the caller.
 */
#pragma once

#include "framework/stream/Serialization.h"

#include <cstdint>
#include <vector>

namespace ZARV::Jpeg {

// A vector preceded by an 8-bit element count on the wire.
template <class T>
class ComponentList : public std::vector<T>, public Serializable {
public:
    void serialize(Serialization& s) override
    {
        // When writing, more than 255 elements would not fit this count. When reading, it is
        // overwritten and then sets the list's size.
        std::uint8_t count = std::uint8_t(this->size());
        s(count);
        if (s.reading())
            this->resize(count);
        for (T& item : *this)
            s(item);
    }
};

class FrameHeader : public Serializable {
public:
    class ImageComponent : public Serializable {
    public:
        void serialize(Serialization& s) override;
        // The high half is horizontal, the low half vertical: 0x21 means 2 by 1.
        std::uint32_t horizontal() const { return sampling >> 4; }
        std::uint32_t vertical() const { return sampling & 15; }

        std::uint8_t identifier = 0;
        std::uint8_t sampling = 0x11;
        std::uint8_t quantization = 0;
    };

    // The file has the line count before the samples per line.
    void serialize(Serialization& s) override;

    std::uint8_t precision = 8;
    std::uint16_t samplesPerLine = 0;
    std::uint16_t lines = 0;
    ComponentList<ImageComponent> components;
};

class ScanHeader : public Serializable {
public:
    class ScanComponent : public Serializable {
    public:
        void serialize(Serialization& s) override;
        // 0x10 selects DC table 1 and AC table 0. The halves can reach 15, so the range is checked
        // where the table is fetched.
        std::uint32_t dcTable() const { return tables >> 4; }
        std::uint32_t acTable() const { return tables & 15; }

        std::uint8_t identifier = 0;
        std::uint8_t tables = 0;
    };

    void serialize(Serialization& s) override;
    std::uint32_t approximationHigh() const { return approximation >> 4; }
    std::uint32_t approximationLow() const { return approximation & 15; }

    ComponentList<ScanComponent> components;
    std::uint8_t spectralStart = 0;
    std::uint8_t spectralEnd = 63;
    std::uint8_t approximation = 0;
};

class QuantizationTable : public Serializable {
public:
    // Refuses other than 8-bit precision before the values are read.
    void serialize(Serialization& s) override;
    std::uint32_t destination() const { return precisionAndDestination & 15; }

    std::uint8_t precisionAndDestination = 0;
    // Kept in the order of the file.
    std::uint8_t values[64] = {};
};

class HuffmanTable : public Serializable {
public:
    void serialize(Serialization& s) override;
    // 0 for a DC table, 1 for an AC table; larger values are refused on installing.
    std::uint32_t tableClass() const { return classAndDestination >> 4; }
    std::uint32_t destination() const { return classAndDestination & 15; }

    std::uint8_t classAndDestination = 0;
    // counts[i] is the number of codes that are i + 1 bits long.
    std::uint8_t counts[16] = {};
    // Symbols in order of code length, matching the codes one to one.
    std::vector<std::uint8_t> values;
};

} // namespace ZARV::Jpeg
