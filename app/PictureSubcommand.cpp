#include "app/PictureSubcommand.h"

namespace Quilto {

PictureSubcommand::PictureSubcommand() : QuiltoSubcommand("picture", "Generate pattern from a picture and palette.")
{
    crop.values.insert(crop.values.end(), {&cropY, &cropWidth, &cropHeight});
    hsvWeights.values.insert(hsvWeights.values.end(), {&weightS, &weightV});
    transparentPosition.values.push_back(&positionY);
    processor().addPositional(pictureParameter);
    processor().addPositional(paletteParameter);
    processor().addPositional(patternParameter);
    processor().addNamed("--crop", crop);
    processor().addNamed("--crop-transparent", cropTransparent);
    processor().addNamed("--hsv-weights", hsvWeights);
    processor().addNamed("--transparent-color", transparentColor.parameter);
    processor().addNamed("--transparent-threshold", transparentThresholdParameter);
    processor().addNamed("--transparent-position", transparentPosition);
    processor().addNamed("--pegboard", pegboard.parameter);
    processor().addNamed("--dithering", dithering);
}

std::int32_t PictureSubcommand::run() { return notAvailable("picture"); }

} // namespace Quilto
