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
    const auto colors = [](unsigned count) {
        std::vector<Rgb> table;
        for (unsigned i = 0; i < count; ++i)
            table.push_back({std::uint8_t(i * 41), std::uint8_t(255 - i * 13), std::uint8_t(i * i * 7)});
        return table;
    };
    const auto frame = [](unsigned width, unsigned height, unsigned count) {
        Frame f;
        f.width = width;
        f.height = height;
        for (unsigned i = 0; i < width * height; ++i)
            f.indices.push_back(std::uint8_t((i / 3 + (i * 7919) % 5) % count));
        return f;
    };
    const auto still = [&](unsigned width, unsigned height, unsigned count) {
        Animation a;
        a.width = width;
        a.height = height;
        a.globalColors = colors(count);
        a.frames.push_back(frame(width, height, count));
        return a;
    };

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
    local.frames[0].localColors = colors(32);
    local.frames[0].transparent = 5;
    local.comment = "seed";
    corpus["local-transparent-comment"] = encode(local);
    Animation animated = still(12, 10, 16);
    Frame inner = frame(5, 4, 16);
    inner.left = 3;
    inner.top = 2;
    animated.frames.insert(animated.frames.begin(), inner);
    corpus["animated"] = encode(animated);

    const Frame noisy = frame(90, 60, 256);
    corpus["lzw-full-table-goes-on"] = withImageData(90, 60, colors(256), lzwData(noisy.indices, {8, 0, true, false, true}));
    corpus["lzw-clear-every-7"] = withImageData(12, 5, colors(4), lzwData(frame(12, 5, 4).indices, {2, 7, true, false, true}));
    corpus["lzw-no-clear-no-end"] = withImageData(8, 8, colors(8), lzwData(frame(8, 8, 8).indices, {3, 0, false, false, false}));
    return corpus;
}

} // namespace Fuzz
