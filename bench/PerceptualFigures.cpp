// Prints, for photo-like pictures and every built-in palette, the mean
// CIEDE2000 between each pixel and the bead chosen for it by RGB distance and
// by the perceptual distance, as picture mapped one pixel per cell.
#include "app/commands/QuiltoSubcommand.h"
#include "tests/support/PhotoLikePictures.h"

#include <cstdio>

using namespace QuiltoTest;

int main()
{
    std::printf("%-10s %-26s %8s %11s\n", "picture", "palette", "rgb", "perceptual");
    for (const PhotoLikePicture& picture : photoLikePictures())
        for (const std::string& name : builtinPaletteNames) {
            Quilto::Palette palette;
            if (!Quilto::QuiltoSubcommand::loadPalette(name, palette))
                return 1;
            const ZARV::ColorDistance distances[2] = {ZARV::rgbDistance,
                                                      ZARV::ciede2000Distance(palette.definedColors())};
            double figures[2];
            for (unsigned d = 0; d < 2; ++d) {
                std::string cells;
                for (std::size_t i = 0; i < std::size_t(picture.width) * picture.height; ++i)
                    cells.push_back(char(palette.nearest(pixelColor(picture, i), distances[d])));
                figures[d] = meanBeadDifference(picture, cells, palette);
            }
            std::printf("%-10s %-26s %8.3f %11.3f\n", picture.name.c_str(), name.c_str(), figures[0], figures[1]);
        }
    return 0;
}
