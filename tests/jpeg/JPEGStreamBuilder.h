/*
 * Assembles JPEG streams segment by segment and bit by bit, so that a test controls the exact
 * headers and entropy-coded symbols. Segments go straight into the byte vector, while
 * entropy-coded bits gather in a pending byte that is stored once it holds eight. A scan's data
 * must therefore be aligned before another marker follows; end() does this itself. The public
 * writing calls return the builder, so a stream reads in file order: header, scan, blocks, end.
 * The symbol calls take their codes from the two symbol lists and need the matching tables in the
 * stream. importFailure turns the result of importing such bytes into a string for comparison.
 */
#pragma once

// Hand-made JPEG streams for cases an encoder never writes. Tables use fixed
// code lengths so that a symbol's code is its position in the value list.

#include "JPEGOracle.h"

#include "framework/core/Exception.h"
#include "framework/core/TypeName.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

class JPEGStreamBuilder {
public:
    using Bytes = std::vector<std::uint8_t>;

    // DC categories 0 to 11, four bits each; the extra code is 1100.
    static Bytes dcSymbols()
    {
        Bytes symbols;
        for (std::uint8_t s = 0; s <= 11; ++s)
            symbols.push_back(s);
        return symbols;
    }

    // Every run/size pair, end-of-band runs and ZRL, eight bits each.
    static Bytes acSymbols()
    {
        // 160 run/size pairs, 15 end-of-band symbols and ZRL make 176 symbols, so codes run from 0
        // to 175. Run 1 with size 1 (0x11) is at position 10 and gets code 00001010.
        Bytes symbols;
        for (std::uint8_t r = 0; r < 16; ++r)
            for (std::uint8_t s = 1; s <= 10; ++s)
                symbols.push_back(std::uint8_t(r << 4 | s));
        for (std::uint8_t r = 0; r < 15; ++r)
            symbols.push_back(std::uint8_t(r << 4));
        symbols.push_back(0xF0);
        return symbols;
    }

    // Copies bytes as they are, without stuffing and without flushing pending bits.
    JPEGStreamBuilder& raw(const Bytes& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    JPEGStreamBuilder& marker(std::uint8_t code) { return raw({0xFF, code}); }
    JPEGStreamBuilder& segment(std::uint8_t code, const Bytes& payload)
    {
        // The length field counts its own two bytes but not the marker. It has 16 bits, so a
        // payload may hold at most 65533 bytes.
        const std::size_t length = payload.size() + 2;
        marker(code).raw({std::uint8_t(length >> 8), std::uint8_t(length)});
        return raw(payload);
    }
    JPEGStreamBuilder& quantization(std::uint8_t destination, std::uint8_t value)
    {
        // One destination byte and 64 equal entries make 65. The destination's upper four bits
        // must be 0, as they select the entry size and these entries are one byte each.
        Bytes payload{destination};
        payload.resize(65, value);
        return segment(0xDB, payload);
    }
    // The sampling byte holds the horizontal factor in its upper four bits and the vertical one in
    // its lower four; table names the quantization destination.
    struct Component {
        std::uint8_t identifier, sampling, table;
    };
    JPEGStreamBuilder& frame(std::uint8_t code, std::uint16_t width, std::uint16_t height,
                             const std::vector<Component>& components)
    {
        Bytes payload{8,
                      std::uint8_t(height >> 8),
                      std::uint8_t(height),
                      std::uint8_t(width >> 8),
                      std::uint8_t(width),
                      std::uint8_t(components.size())};
        for (const Component& c : components)
            payload.insert(payload.end(), {c.identifier, c.sampling, c.table});
        return segment(code, payload);
    }
    // All symbols get codes of one length.
    JPEGStreamBuilder& huffman(std::uint8_t classAndDestination, std::uint32_t length, const Bytes& symbols)
    {
        // Byte 0 is followed by 16 counts, one for each code length, so length must be 1 to 16 to
        // land on a count.
        Bytes payload{classAndDestination};
        payload.resize(17, 0);
        payload[length] = std::uint8_t(symbols.size());
        payload.insert(payload.end(), symbols.begin(), symbols.end());
        return segment(0xC4, payload);
    }
    // DC table 0 and AC table 0 as described above.
    JPEGStreamBuilder& standardTables() { return huffman(0x00, 4, dcSymbols()).huffman(0x10, 8, acSymbols()); }
    // The tables byte holds the DC table in its upper four bits and the AC table in its lower
    // four.
    struct Selector {
        std::uint8_t identifier, tables;
    };
    // The defaults describe a sequential scan: all 64 coefficients, no successive approximation.
    JPEGStreamBuilder& scan(const std::vector<Selector>& components, std::uint8_t start = 0, std::uint8_t end = 63,
                            std::uint8_t approximation = 0)
    {
        Bytes payload{std::uint8_t(components.size())};
        for (const Selector& c : components)
            payload.insert(payload.end(), {c.identifier, c.tables});
        payload.insert(payload.end(), {start, end, approximation});
        return segment(0xDA, payload);
    }
    // An 8-bit gray frame with quantization 8: an unscaled DC d gives 128 + d.
    JPEGStreamBuilder& grayHeader(std::uint16_t width, std::uint16_t height, std::uint8_t code = 0xC0)
    {
        // Ends after the tables, so the caller still has to add a scan header before any block.
        marker(0xD8).quantization(0, 8).frame(code, width, height, {{1, 0x11, 0}});
        return standardTables();
    }

    // Entropy-coded data, most significant bit first, stuffed.
    JPEGStreamBuilder& bits(std::uint32_t value, std::uint32_t count)
    {
        // A count of 0 writes nothing, which category 0 and an end-of-band run of 1 rely on.
        for (std::uint32_t i = count; i-- > 0;) {
            pending = std::uint8_t(pending << 1 | ((value >> i) & 1));
            if (++used == 8)
                emit();
        }
        return *this;
    }
    // Pads the last byte with 1 bits, as encoders do.
    JPEGStreamBuilder& align()
    {
        while (used != 0)
            bits(1, 1);
        return *this;
    }
    JPEGStreamBuilder& symbol(const Bytes& symbols, std::uint32_t length, std::uint8_t value)
    {
        // A value missing from the list gets the position just past the end. For the DC list that
        // is 12, the unassigned code 1100.
        const auto at = std::find(symbols.begin(), symbols.end(), value);
        return bits(std::uint32_t(at - symbols.begin()), length);
    }
    static std::uint32_t category(std::int32_t value)
    {
        // Counts the bits of the absolute value: 0 gives 0, 5 gives 3, -8 gives 4.
        std::uint32_t s = 0;
        for (std::uint32_t magnitude = std::uint32_t(std::abs(value)); magnitude; magnitude >>= 1)
            ++s;
        return s;
    }
    JPEGStreamBuilder& magnitude(std::int32_t value, std::uint32_t s)
    {
        // Negative values are sent as the low s bits of value - 1. For -5 with s = 3, -6 ends in
        // 010, the complement of 101.
        return bits(std::uint32_t(value < 0 ? value - 1 : value) & ((1u << s) - 1), s);
    }
    JPEGStreamBuilder& dc(std::int32_t difference)
    {
        const std::uint32_t s = category(difference);
        return symbol(dcSymbols(), 4, std::uint8_t(s)).magnitude(difference, s);
    }
    JPEGStreamBuilder& ac(std::uint32_t run, std::int32_t value)
    {
        // The run must be at most 15 and the value's category 1 to 10, otherwise the pair is not
        // the listed symbol for that coefficient.
        const std::uint32_t s = category(value);
        return symbol(acSymbols(), 8, std::uint8_t(run << 4 | s)).magnitude(value, s);
    }
    JPEGStreamBuilder& endOfBands(std::uint32_t run)
    {
        // The run must be at least 1. A run of 1 gives symbol 0x00 without extra bits, the plain
        // end of block; 5 gives r = 2, symbol 0x20 and the extra bits 01.
        const std::uint32_t r = category(std::int32_t(run)) - 1;
        return symbol(acSymbols(), 8, std::uint8_t(r << 4)).bits(run - (1u << r), r);
    }
    JPEGStreamBuilder& zeroRun() { return symbol(acSymbols(), 8, 0xF0); }
    // A sequential block: DC difference and AC coefficients by zigzag index.
    JPEGStreamBuilder& block(std::int32_t difference, const std::map<std::uint32_t, std::int32_t>& ac = {})
    {
        dc(difference);
        std::uint32_t k = 1;
        for (const auto& [index, value] : ac) {
            // Each ZRL covers 16 zeros. For index 20 as the first coefficient, one ZRL moves k
            // from 1 to 17 and a run of 3 remains. The map's ascending order keeps index - k from
            // wrapping.
            for (; index - k >= 16; k += 16)
                zeroRun();
            this->ac(index - k, value);
            k = index + 1;
        }
        // A coefficient at index 63 leaves k at 64; the block is then full and must not be
        // followed by an end of block.
        return k < 64 ? endOfBands(1) : *this;
    }
    JPEGStreamBuilder& end() { return align().marker(0xD9); }

    Bytes bytes;

private:
    void emit()
    {
        bytes.push_back(pending);
        // A zero byte after 0xFF keeps entropy-coded data from being read as a marker.
        if (pending == 0xFF)
            bytes.push_back(0x00);
        pending = 0;
        used = 0;
    }

    std::uint8_t pending = 0;
    // Number of bits in the pending byte, 0 to 7 between calls.
    std::uint32_t used = 0;
};

// The failure of importing the bytes: exception class and message, or "" when it succeeds.
inline std::string importFailure(const std::vector<std::uint8_t>& file)
{
    // Only framework exceptions become a string; others pass through to the test.
    try {
        JPEGOracle::importBytes(file);
    } catch (const ZARV::Exception& failure) {
        return ZARV::readableTypeName(typeid(failure)) + ": " + failure.message();
    }
    return "";
}
