#include "app/picture/PicturePalette.h"

#include "app/picture/SymbolCache.h"
#include "framework/core/Tuple.h"

namespace Quilto {

namespace {

// 0-9, a-z, A-Z; the last one is handed out again once all are used.
char nextSymbol(char symbol)
{
    if (symbol == '9')
        return 'a';
    if (symbol == 'z')
        return 'A';
    if (symbol == 'Z')
        return 'Z';
    return char(symbol + 1);
}

} // namespace

Palette picturePalette(const ZARV::Signal<3, unsigned char>& image)
{
    const unsigned width = image.dimensions()[1], height = image.dimensions()[2];
    // The top row of the picture is the last stored row.
    Palette result;
    SymbolCache symbols;
    char next = '0';
    for (unsigned y = height; y-- > 0;)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* pixel = &image.at(ZARV::Tuple<3, unsigned>(0, x, y));
            const std::uint32_t key = SymbolCache::key(pixel);
            std::uint8_t given;
            if (symbols.find(key, given))
                continue;
            symbols.set(key, std::uint8_t(next));
            result.set(std::uint8_t(next),
                       ZARV::Color(float(pixel[0]) / 255.0f, float(pixel[1]) / 255.0f, float(pixel[2]) / 255.0f));
            next = nextSymbol(next);
        }
    return result;
}

} // namespace Quilto
