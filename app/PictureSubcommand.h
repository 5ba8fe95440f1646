#pragma once

#include "app/ColorArgument.h"
#include "app/PegboardArgument.h"
#include "app/QuiltoSubcommand.h"
#include "app/SharpSampler.h"
#include "bead/BeadPattern.h"
#include "bead/Palette.h"
#include "framework/core/Color.h"
#include "framework/core/Signal.h"

#include <map>

namespace Quilto {

class PictureSubcommand : public QuiltoSubcommand {
public:
    PictureSubcommand();
    std::int32_t run() override;

private:
    void setTransparency();
    bool isTransparent(const unsigned char* pixel) const;
    // The box's y counts from the picture's top row, the last stored row.
    void cropBox(std::int64_t x, std::int64_t y, unsigned width, unsigned height);
    void cropTransparentBorders();
    void resample(const ZARV::Tuple<2, unsigned>& target);
    void sampleCells();
    void sampleSharpCells();
    void ditherSharpCells();
    SharpSampler sharpSampler(const ZARV::Signal<3, unsigned char>& picture) const;
    std::uint8_t symbolFor(const ZARV::Vector<3, unsigned char>& key);
    void dither();

    ZARV::ArgumentProcessor::DirectValue<std::string> picture{"picture"};
    ZARV::ArgumentProcessor::DirectValue<std::string> palette{"palette"};
    ZARV::ArgumentProcessor::DirectValue<std::string> pattern{"pattern"};
    ZARV::ArgumentProcessor::Parameter pictureParameter{picture, true, "picture file"};
    ZARV::ArgumentProcessor::Parameter paletteParameter{palette, true, "palette file"};
    ZARV::ArgumentProcessor::Parameter patternParameter{pattern, true, "pattern file"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> cropX{"x"}, cropY{"y"}, cropWidth{"width"}, cropHeight{"height"};
    ZARV::ArgumentProcessor::Parameter crop{cropX, false, "image crop"};
    ZARV::ArgumentProcessor::Parameter cropTransparent{false, "crop transparent borders of image"};
    ZARV::ArgumentProcessor::SimpleValue<float> weightH{"H", 1.0f}, weightS{"S", 1.0f}, weightV{"V", 1.0f};
    ZARV::ArgumentProcessor::Parameter hsvWeights{weightH, false, "color distance HSV weights"};
    ColorArgument transparentColor{0.0f, 0.0f, 0.0f, false};
    ZARV::ArgumentProcessor::SimpleValue<float> transparentThreshold{"", 0.05f};
    ZARV::ArgumentProcessor::Parameter transparentThresholdParameter{transparentThreshold, false,
                                                                   "threshold box side in the range 0.0-1.0"};
    ZARV::ArgumentProcessor::SimpleValue<unsigned> positionX{"x"}, positionY{"y"};
    ZARV::ArgumentProcessor::Parameter transparentPosition{positionX, false, "position in image to pick transparent color"};
    PegboardArgument pegboard{false};
    ZARV::ArgumentProcessor::Parameter dithering{false, "dithering"};
    ZARV::ArgumentProcessor::Parameter sharp{false, "pegboard cells take the mean of the pixels they cover, pixel art "
                                                    "keeps its pixels"};
    ZARV::ArgumentProcessor::Parameter perceptual{false, "color distance CIEDE2000 in CIELAB"};

    // (channels, width, height), channels 0 to 2 red, green, blue.
    ZARV::Signal<3, unsigned char> image;
    bool transparencySet = false;
    ZARV::Vector<3, unsigned char> transparentLow, transparentHigh;
    Palette beads;
    BeadPattern result;
    ZARV::ColorDistance distance;
    std::map<ZARV::Vector<3, unsigned char>, std::uint8_t> symbolCache;
};

} // namespace Quilto
