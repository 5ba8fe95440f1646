#pragma once

#include "framework/core/Color.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quilto {

// The colours of a pattern's cells (red, green and blue bytes), each with the
// number of cells that take it.
class ColorHistogram {
public:
    struct Entry {
        ZARV::Color color;
        double weight;
    };

    void add(const unsigned char* rgb);
    bool empty() const { return !dense && sparse.empty(); }

    // The colours with their counts, in the order of their bytes. Beyond most
    // distinct colours, colours that share their high bits are merged into
    // their weighted mean, with as few bits dropped as leave at most most.
    std::vector<Entry> entries(std::size_t most) const;

private:
    static constexpr std::uint32_t colours = 1u << 24;
    // Past this many distinct colours a table of every colour is smaller and faster.
    static constexpr std::size_t sparseColours = 1u << 16;

    std::unordered_map<std::uint32_t, std::uint32_t> sparse;
    std::unique_ptr<std::uint32_t[]> dense;
};

} // namespace Quilto
