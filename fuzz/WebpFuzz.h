#pragma once

#include "framework/core/Exception.h"
#include "framework/stream/BufferStream.h"
#include "framework/webp/Container.h"

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Whether the bytes are a WebP file whose canvas has more than `largest`
// pixels, too many to decode within the harness's second. A lossless
// picture can describe 2^28 pixels in a few bytes (codes of one symbol take
// no bits), so the size alone says nothing about the work; larger pictures
// are left to the tests.
inline bool largeWebP(const std::uint8_t* data, std::size_t size, std::uint64_t largest)
{
    try {
        const ZARV::BorrowConstBuffer file(data, std::uint32_t(size));
        ZARV::ConstBufferStream stream(file);
        const ZARV::Webp::Container container(stream);
        return std::uint64_t(container.canvasWidth) * container.canvasHeight > largest;
    } catch (const ZARV::Exception&) {
        return false;
    }
}

} // namespace Fuzz
