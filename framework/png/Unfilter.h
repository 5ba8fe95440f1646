#pragma once

#include <cstdint>

namespace ZARV::Png {

// One row of whole pixels; `above` is the previous row of the pass, zeros
// for its first. `line` may start before `source` in the same block, as
// long as it does not reach `above`.
// `pixelBytes` is the distance to the byte a filter predicts from. With
// `plain`, the reference code alone, without the processor's vectors.
void unfilterRow(std::uint8_t type, const std::uint8_t* source, const std::uint8_t* above, std::uint8_t* line,
                 std::uint32_t count, std::uint32_t pixelBytes, bool plain = false);

} // namespace ZARV::Png
