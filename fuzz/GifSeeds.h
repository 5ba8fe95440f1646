/*
 * Fills a map from seed name to the bytes of a GIF file. An entry is either a described still or
 * animation passed through encode, with a few properties changed beforehand, or LZW data built
 * code by code and wrapped by withImageData. The name later serves as the file name of the seed.
 */
#pragma once

// Seeds of the GIF harnesses: files written by giflib's encoder, and image
// data with LZW codes that encoder never writes.

#include "tests/gif/GifOracle.h"

#include <map>
#include <string>

namespace Fuzz {

inline std::map<std::string, GifTest::Bytes> gifSeeds()
{
    using namespace GifTest;
    std::map<std::string, Bytes> corpus;
    corpus["1x1"] = encode(still(1, 1, 2));
    corpus["7x5-16"] = encode(still(7, 5, 16));
    corpus["33x17-256"] = encode(still(33, 17, 256));
    Animation old = still(6, 4, 4);
    old.gif89 = false;
    corpus["87a"] = encode(old);
    Animation interlaced = still(5, 11, 8);
    interlaced.frames[0].interlaced = true;
    corpus["interlaced"] = encode(interlaced);
    Animation local = still(9, 6, 4);
    local.frames[0].localColors = colorRamp(32);
    local.frames[0].transparent = 5;
    local.comment = "seed";
    corpus["local-transparent-comment"] = encode(local);
    Animation animated = still(12, 10, 16);
    Frame inner = frameOf(5, 4, 16);
    inner.left = 3;
    inner.top = 2;
    // The 5 x 4 frame goes in front and sits at (3, 2), so the first image leaves part of the 12 x
    // 10 picture uncovered.
    animated.frames.insert(animated.frames.begin(), inner);
    corpus["animated"] = encode(animated);

    const Frame noisy = frameOf(90, 60, 256);
    corpus["lzw-full-table-goes-on"] =
        withImageData(90, 60, colorRamp(256), lzwData(noisy.indices, {8, 0, true, false, true}));
    corpus["lzw-clear-every-7"] =
        withImageData(12, 5, colorRamp(4), lzwData(frameOf(12, 5, 4).indices, {2, 7, true, false, true}));
    corpus["lzw-no-clear-no-end"] =
        withImageData(8, 8, colorRamp(8), lzwData(frameOf(8, 8, 8).indices, {3, 0, false, false, false}));
    return corpus;
}

} // namespace Fuzz
