#pragma once

#include <cstdint>

namespace ZARV::Image {

// The most pixels a reader takes: every buffer of a picture this large
// still fits 32-bit sizes at 4 bytes a pixel.
constexpr std::uint64_t PIXEL_LIMIT = std::uint64_t(1) << 28;

// Raises a WhatException naming the size and the limit when the picture has
// more pixels; readers call it from the header, before claiming memory.
void checkPictureSize(std::uint64_t width, std::uint64_t height);

} // namespace ZARV::Image
