#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZARV::Gif {

// The LZW of GIF image data: codes of the minimum code size plus one bit up
// to 12 bits, packed from the least significant bit. A clear code may come
// anywhere; a full table of 4096 codes goes on unchanged until one does.
class LzwDecoder {
public:
    // Bytes past the last index that decode may overwrite.
    static constexpr std::size_t SLACK = 8;

    // The first byte of the image data; 2 to 8, otherwise a FormatException.
    explicit LzwDecoder(unsigned minimumCodeSize);

    // Decodes `data` into `out` until the end code, the end of the data or
    // `count` indices, whichever comes first, and returns the count written.
    // `out` holds count + SLACK bytes. A code the table does not hold yet
    // raises a FormatException.
    std::uint32_t decode(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::uint32_t count);

private:
    // A string as the place in the output where it was written before.
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
    };

    unsigned minimum;
    std::vector<Entry> table;
};

} // namespace ZARV::Gif
