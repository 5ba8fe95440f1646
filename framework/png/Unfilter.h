#pragma once

#include <cstdint>

namespace ZARV::Png {

constexpr std::uint8_t AVERAGE = 3;

// One row of whole pixels; `above` is the previous row of the pass, zeros
// for its first. `line` may start before `source` in the same block, as
// long as it does not reach `above`.
// `pixelBytes` is the distance to the byte a filter predicts from. With
// `plain`, the reference code alone, without the processor's vectors.
void unfilterRow(std::uint8_t type, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                 std::uint32_t count, std::uint32_t pixelBytes, bool plain = false);

// Two rows in a row that both take the Average filter, the first above
// the second, each row's bytes in a block of its own: the bytes of two
// calls of unfilterRow, the second's `above` the first's line, in less
// time than both.
void unfilterAverageRows(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* above,
                         std::uint8_t* firstLine, std::uint8_t* secondLine, std::uint32_t count,
                         std::uint32_t pixelBytes, bool plain = false);

} // namespace ZARV::Png
