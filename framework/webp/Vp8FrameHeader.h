#pragma once

#include "framework/webp/BooleanDecoder.h"
#include "framework/webp/Vp8Tables.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZARV::Webp {

inline constexpr std::uint32_t SEGMENTS = 4, MOST_PARTITIONS = 8;

// What a key frame's header says about the whole frame.
struct Vp8FrameHeader {
    std::uint32_t width = 0, height = 0;

    bool segmentation = false;
    bool segmentMap = false;           // each macroblock names its segment
    bool segmentValuesAbsolute = true; // also where no values are given, all then 0
    std::int32_t segmentQuantizer[SEGMENTS] = {};
    std::int32_t segmentFilterLevel[SEGMENTS] = {};
    std::uint8_t segmentProbabilities[3] = {255, 255, 255};

    bool simpleFilter = false;
    std::uint32_t filterLevel = 0, sharpness = 0;
    // Loop-filter level changes for intra macroblocks and for 4 × 4 ones.
    bool filterDeltas = false;
    std::int32_t intraFilterDelta = 0, subblockFilterDelta = 0;

    std::uint32_t partitionCount = 1;

    std::int32_t quantizer = 0;
    std::int32_t lumaDcDelta = 0, y2DcDelta = 0, y2AcDelta = 0, chromaDcDelta = 0, chromaAcDelta = 0;

    CoefficientProbabilities coefficients = {};
    bool skipFlags = false;
    std::uint8_t skipProbability = 0;
};

// A key frame split into its header and the decoders of its partitions:
// the first one left at the macroblock modes, then the token partitions.
struct Vp8Frame {
    Vp8FrameHeader header;
    BooleanDecoder modes;
    BooleanDecoder tokens[MOST_PARTITIONS];
};

// `data` is the VP8 payload from its frame tag on. Raises a format error
// naming what is wrong with the frame tag, the sizes or the partitions.
Vp8Frame readVp8Frame(const std::uint8_t* data, std::size_t size);

// Raises the format error of damaged VP8 data.

} // namespace ZARV::Webp
