#pragma once

#include <cstdint>

namespace ZARV::Jpeg {

// The codes of the markers the reader knows, the byte after the prefix.
namespace Marker {

// Every marker starts with it, and any number of them may fill before one.
constexpr std::uint8_t PREFIX = 0xFF;
// Follows a data byte 0xFF in entropy-coded data, where it is no marker.
constexpr std::uint8_t STUFFING = 0x00;
// The lowest marker code; those below are reserved.
constexpr std::uint8_t LOWEST = 0xC0;
constexpr std::uint8_t BASELINE_FRAME = 0xC0;
constexpr std::uint8_t EXTENDED_FRAME = 0xC1;
constexpr std::uint8_t PROGRESSIVE_FRAME = 0xC2;
constexpr std::uint8_t HUFFMAN_TABLES = 0xC4;
// Restart markers 0 to 7, in turn.
constexpr std::uint8_t FIRST_RESTART = 0xD0;
constexpr std::uint8_t LAST_RESTART = 0xD7;
constexpr std::uint8_t START_OF_IMAGE = 0xD8;
constexpr std::uint8_t END_OF_IMAGE = 0xD9;
constexpr std::uint8_t START_OF_SCAN = 0xDA;
constexpr std::uint8_t QUANTIZATION_TABLES = 0xDB;
constexpr std::uint8_t RESTART_INTERVAL = 0xDD;
// Application segments, skipped unless they are EXIF's or Adobe's.
constexpr std::uint8_t FIRST_APPLICATION = 0xE0;
constexpr std::uint8_t EXIF_APPLICATION = 0xE1;
constexpr std::uint8_t ADOBE_APPLICATION = 0xEE;
constexpr std::uint8_t LAST_APPLICATION = 0xEF;
constexpr std::uint8_t COMMENT = 0xFE;

} // namespace Marker

} // namespace ZARV::Jpeg
